#pragma once
// How a menu command ended: stopped before it started (no project open, a load or a query
// running), carried out (including a cancelled dialog), or ended by an error it reported.

enum class CommandOutcome { Refused, Done, Failed };
