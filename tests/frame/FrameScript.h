#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

/// How the recording library and the recording format module behave in one run, read from the
/// environment variable FRAME_SCRIPT: words "key=value" separated by spaces, e.g.
/// "pins=2,0 init=0 cleanup=1 insert=1 log=W report=99:W,99:E".
struct FrameScript {
  std::vector<int> pins;  ///< pins of each net; their number is the net count
  bool has_count = false;
  int count = 0;          ///< "count=": a net count that differs from the number of nets
  int init = 0;           ///< InitNetDLL's result
  int cleanup = 0;        ///< NetDLLCleanup's result
  int insert = 0;         ///< InsertFileInPM's result
  int log_severity = 0;   ///< GetLogSeverity's result: "log=W" or "log=E" give the character
  std::vector<std::pair<int, std::string>> reports;  ///< ReportSeverity calls of AfterHeader

  int NetCount() const { return has_count ? count : static_cast<int>(pins.size()); }
};

inline std::vector<std::string> SplitFrameScriptList(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, ',')) items.push_back(item);
  return items;
}

inline FrameScript ReadFrameScript() {
  FrameScript script;
  const char* text = std::getenv("FRAME_SCRIPT");
  std::istringstream words(text != nullptr ? text : "");
  std::string word;
  while (words >> word) {
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    if (key == "pins") {
      for (const std::string& item : SplitFrameScriptList(value)) {
        script.pins.push_back(std::atoi(item.c_str()));
      }
    } else if (key == "count") {
      script.has_count = true;
      script.count = std::atoi(value.c_str());
    } else if (key == "init") {
      script.init = std::atoi(value.c_str());
    } else if (key == "cleanup") {
      script.cleanup = std::atoi(value.c_str());
    } else if (key == "insert") {
      script.insert = std::atoi(value.c_str());
    } else if (key == "log") {
      script.log_severity = value.empty() ? 0 : static_cast<unsigned char>(value[0]);
    } else if (key == "report") {
      for (const std::string& item : SplitFrameScriptList(value)) {
        const std::size_t colon = item.find(':');
        script.reports.emplace_back(std::atoi(item.substr(0, colon).c_str()),
                                    colon == std::string::npos ? "" : item.substr(colon + 1));
      }
    }
  }
  return script;
}
