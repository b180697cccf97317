#pragma once

/// The six format hooks of a format module, in the order WalkNetlist calls them. A hook may be
/// null: it is then not called.
struct FormatHooks {
  void (*BeginNetlist)();
  void (*AfterHeader)();
  void (*BeginNet)();
  void (*NetPin)();
  void (*EndNet)();
  void (*EndNetlist)();
};

/// The walk of an open session through `hooks`: reads the net count once, calls BeginNetlist
/// and AfterHeader, then for each net makes it current and calls BeginNet, NetPin for each of
/// its pins and EndNet, and last EndNetlist. A count below 1 walks no net.
void WalkNetlist(const FormatHooks& hooks);
