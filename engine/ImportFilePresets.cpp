/*
 * Fills the preset table with three built-in log formats. Each call to add appends one entry to
 * every list, so the lists stay the same length and index i names one preset.
 */
#include "engine/ImportFilePresets.h"

namespace ModuleImportFilePresets {

namespace {
// Appends to all five lists in one call, so no list can lag behind.
void add(PresetTable& t, const char* name, const char* delimiter, const char* fieldCount, const char* headers, const char* table) {
    t.PresetName.append(QString::fromUtf8(name));
    t.PresetDelimiter.append(QString::fromUtf8(delimiter));
    t.PresetFieldCount.append(QString::fromUtf8(fieldCount));
    t.PresetHeaders.append(QString::fromUtf8(headers));
    t.PresetTableName.append(QString::fromUtf8(table));
}
}  // namespace

void AddPresets(PresetTable& presets) {
    // The field count text matches the number of delimiter-separated names: 16 here, 19 and 15
    // below.
    add(presets, "Microsoft IIS log file", ",", "16",
        "Client IP address,User name,Date,Time,Service and instance,Server name,Server IP address,"
        "Time taken,Client bytes sent,Server bytes sent,Service status code,Windows status code,"
        "Request type,Target of operation,Parameters,blank",
        "iis");
    // Names are kept exactly as written, leading spaces included.
    add(presets, "Microsoft DHCP log file", ",", "19",
        "ID,Date,Time,Description,IP Address,Host Name,MAC Address,User Name, TransactionID, QResult,"
        "Probationtime, CorrelationID,Dhcid,VendorClass(Hex),VendorClass(ASCII),UserClass(Hex),"
        "UserClass(ASCII),RelayAgentInformation,DnsRegError.",
        "dhcp");
    // Space-delimited; it proposes the same table name, "iis", as the first preset.
    add(presets, "Microsoft Internet Information Services 10.0 Default Options log file", " ", "15",
        "date time s-ip cs-method cs-uri-stem cs-uri-query s-port cs-username c-ip cs(User-Agent) "
        "cs(Referer) sc-status sc-substatus sc-win32-status time-taken",
        "iis");
}

}  // namespace ModuleImportFilePresets
