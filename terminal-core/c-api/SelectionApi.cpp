// The C entries of selections: whether a point lies inside one, select all, and the output of
// the command a cell belongs to. Grid refs from the host are checked against the active
// screen's page list before a cell is read.
#include "c-api/CPoint.h"
#include "c-api/SelectionRefs.h"
#include "c-api/TerminalHandle.h"
#include "page-list/PageList.h"
#include "screen/SelectionRules.h"
#include "zaririrovi.h"

using zaririrovi::Pin;
using zaririrovi::Selection;

// Both ends and the point must resolve on the active screen before the test runs. On each failure
// *out is left unwritten, so the host must look at the result code first.
TesseltResult tesselt_terminal_selection_contains(TesseltTerminal terminal,
                                                  const TesseltSelection* selection,
                                                  TesseltPoint point, bool* out) noexcept {
    if (terminal == nullptr || selection == nullptr || out == nullptr) return TESSELT_INVALID_VALUE;
    const zaririrovi::PageList& list = terminal->terminal.screen().pages();
    // The host's refs may be stale, so they become pins only through checkedPin, against the same
    // page list that is used for the test.
    const std::optional<Pin> start = zaririrovi::checkedPin(list, selection->start);
    const std::optional<Pin> end = zaririrovi::checkedPin(list, selection->end);
    const std::optional<zaririrovi::Point> at = zaririrovi::corePoint(point);
    if (!start || !end || !at) return TESSELT_INVALID_VALUE;
    // A well-formed point can still name no cell of the list; that is an invalid argument, not an
    // answer of false.
    const std::optional<Pin> pin = list.pin(*at);
    if (!pin) return TESSELT_INVALID_VALUE;
    Selection core;
    core.start.value = *start;
    core.end.value = *end;
    core.rectangle = selection->rectangle;
    *out = zaririrovi::selectionContains(list, core, *pin);
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_terminal_select_all(TesseltTerminal terminal,
                                          TesseltSelection* out) noexcept {
    if (terminal == nullptr || out == nullptr) return TESSELT_INVALID_VALUE;
    const std::optional<Selection> all = zaririrovi::selectAll(terminal->terminal.screen().pages());
    // Having nothing to select is reported as TESSELT_NO_VALUE, and *out keeps its old content.
    if (!all) return TESSELT_NO_VALUE;
    *out = zaririrovi::cSelection(*all);
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_terminal_select_output(TesseltTerminal terminal, const TesseltGridRef* ref,
                                             TesseltSelection* out) noexcept {
    if (terminal == nullptr || ref == nullptr || out == nullptr) return TESSELT_INVALID_VALUE;
    const zaririrovi::PageList& list = terminal->terminal.screen().pages();
    const std::optional<Pin> pin = zaririrovi::checkedPin(list, *ref);
    // A ref that fails the check is the host's error, while a valid cell for which selectOutput
    // finds nothing gives TESSELT_NO_VALUE below.
    if (!pin) return TESSELT_INVALID_VALUE;
    const std::optional<Selection> output = zaririrovi::selectOutput(list, *pin);
    if (!output) return TESSELT_NO_VALUE;
    *out = zaririrovi::cSelection(*output);
    return TESSELT_SUCCESS;
}
