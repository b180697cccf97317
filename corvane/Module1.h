#pragma once

/// The wire list format module: a title block, a component list with one row per part
/// instance, and one block per net with one row per pin, all in fixed-width columns. Every
/// text that does not fit its column is cut, and the cut is reported as a warning.
namespace corvane {

/// Logs the start, sets up the pin map, digit set and number width, writes the title block and
/// has the nets sorted by name when the user asked for it.
void BeginNetlist();
/// Writes the component list, then the headings of the wire list.
void AfterHeader();
/// Writes the current net's line: its node number and its name as its kind allows.
void BeginNet();
/// Writes the row of the current pin.
void NetPin();
/// Closes the current net's block with a blank line.
void EndNet();
/// Logs the end of the run.
void EndNetlist();

}  // namespace corvane
