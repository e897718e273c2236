// Drives the real main window offscreen with a result of one very long text cell (a JSON
// document, a group_concat, a log blob) and measures the longest time the user-interface thread
// went without running its event loop while the cell is shown, hovered (the label under the list
// shows it), its page left and entered again, and while it is sent to "Item Details".
//
//   long_value_bench [--megabytes N]
//
//   --megabytes N  the cell holds about N MiB of text (default 10): words and blanks, one line
//
// Prints one figure a line: the cell's characters, the longest gap while it is shown, hovered and
// its page left and entered again, and the longest gap of "To Item Details". Progress and the
// gaps of each phase go to stderr.

#include "BenchSupport.h"
#include "WindowBench.h"

#include "engine/Projects.h"
#include "engine/SqlNames.h"
#include "workbench/QueryRunner.h"
#include "workbench/QueryTextArea.h"
#include "workbench/ResultListModel.h"
#include "workbench/ResultListView.h"
#include "workbench/Window1.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>

namespace {

// The pointer moved to a point of the list's viewport, as the window system reports it: the
// hover (which repaints the row under the pointer) and the move (which fills the label).
void moveOver(ResultListView* list, const QPoint& at, const QPoint& from) {
    QWidget* viewport = list->viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    QHoverEvent hover(QEvent::HoverMove, QPointF(at), global, QPointF(from));
    QCoreApplication::sendEvent(viewport, &hover);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
}

}  // namespace

int main(int argc, char** argv) {
    Bench::WindowApp app(argc, argv);
    long megabytes = 10;
    if (!Bench::Options("long_value_bench [--megabytes N]")
             .number("--megabytes", megabytes, 1L)
             .parse(app.arguments().mid(1)))
        return 2;

    Bench::BenchWindow bench;
    Window1& window = bench.window();
    ResultListView* list = window.ListboxQueryResults();
    QTabWidget* tabs = window.TabPanelMain();

    // Each pair of hex zeros becomes ten characters: words and blanks, as a long text has.
    const long pairs = megabytes * 1024 * 1024 / 10;
    window.TextAreaQuery()->setPlainText(
        QStringLiteral("SELECT 1 AS id, replace(hex(zeroblob(%1)), '00', 'lorem ips ') AS doc").arg(pairs));
    QCoreApplication::processEvents();

    Bench::GapMonitor gaps;
    double shownGap = 0;

    // ---- The result shown after Run Query ----
    gaps.begin("result shown");
    window.PushButtonRunQueryNew()->click();
    Bench::waitUntil([&] { return !window.queryRunner()->isRunning(); });
    Bench::pause(300);
    gaps.end();
    shownGap = std::max(shownGap, gaps.phaseLongestMs());
    const auto records = list->resultModel()->records();
    if (!records || records->recordCount() != 1 || records->fieldCount() != 2) {
        std::fprintf(stderr, "the query did not give the one long cell\n");
        return 1;
    }
    const size_t cellBytes = records->rawValue(0, 1).size();
    std::fprintf(stderr, "  the cell holds %zu bytes; the result page is %s\n", cellBytes,
                 tabs->currentIndex() == 1 ? "shown" : "NOT shown");

    // ---- The pointer over the cell ----
    gaps.begin("hover");
    const QRect cell = list->visualRect(list->model()->index(0, 1));
    QPoint from = cell.center() - QPoint(cell.width() / 4, 0);
    for (int i = 0; i < 5; ++i) {
        const QPoint at = from + QPoint(cell.width() / 10, 0);
        moveOver(list, at, from);
        from = at;
        Bench::pause(60);
    }
    Bench::pause(200);
    gaps.end();
    shownGap = std::max(shownGap, gaps.phaseLongestMs());
    std::fprintf(stderr, "  the label under the list holds %lld characters\n",
                 static_cast<long long>(window.LabelSpotlight()->text().size()));

    // ---- The page left and entered again ----
    gaps.begin("page left and entered");
    for (int i = 0; i < 3; ++i) {
        tabs->setCurrentIndex(0);
        Bench::pause(150);
        tabs->setCurrentIndex(1);
        Bench::pause(150);
    }
    gaps.end();
    shownGap = std::max(shownGap, gaps.phaseLongestMs());

    // ---- "To Item Details" ----
    gaps.begin("item details");
    list->runCellCommand(ResultListView::CellCommand::ToItemDetails, 0, 1);
    Bench::pause(300);
    gaps.end();
    const double detailsGap = gaps.phaseLongestMs();
    std::fprintf(stderr, "  \"Item Details\" is %s\n", tabs->currentIndex() == 2 ? "shown" : "NOT shown");

    std::printf("cell bytes: %zu\n", cellBytes);
    std::printf("longest user-interface gap ms (shown, hovered, page left and entered): %.1f\n", shownGap);
    std::printf("item details longest user-interface gap ms: %.1f\n", detailsGap);
    std::fflush(stdout);
    return 0;
}
