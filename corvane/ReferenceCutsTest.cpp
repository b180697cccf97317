#include "ReferenceCuts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Each case notes references in order, as the component list meets them, and shows what each
// note answered: "-" for nothing, else the first reference it is named beside.
TEST(ReferenceCutsTest, NamesEachLaterReferenceBesideTheFirstOfItsCutOnce) {
  struct Note {
    const char* whole;
    const char* fitted;
  };
  struct Case {
    const char* why;
    std::vector<Note> notes;
    std::string answers;
  };
  const Case cases[] = {
      {"two references cut to one",
       {{"R_PULLUP_1A", "R_PULLUP_"}, {"R_PULLUP_1B", "R_PULLUP_"}},
       "- R_PULLUP_1A"},
      {"a group of three: each later one beside the first, not beside each other",
       {{"R_PULLUP_1A", "R_PULLUP_"}, {"R_PULLUP_1B", "R_PULLUP_"}, {"R_PULLUP_1C", "R_PULLUP_"}},
       "- R_PULLUP_1A R_PULLUP_1A"},
      {"a reference given to two parts is one reference: neither the first's nor a later "
       "one's second part is named again",
       {{"R_PULLUP_1A", "R_PULLUP_"},
        {"R_PULLUP_1A", "R_PULLUP_"},
        {"R_PULLUP_1B", "R_PULLUP_"},
        {"R_PULLUP_1B", "R_PULLUP_"}},
       "- - R_PULLUP_1A -"},
      {"a reference that fits its column exactly meets the ones cut to it",
       {{"R_PULLUP_", "R_PULLUP_"}, {"R_PULLUP_1A", "R_PULLUP_"}},
       "- R_PULLUP_"},
      {"two references that differ only in a trailing blank are shown the same",
       {{"R1", "R1       "}, {"R1 ", "R1       "}},
       "- R1"},
      {"an empty reference and one of blanks", {{"", "         "}, {"   ", "         "}}, "- "},
      {"different cuts never meet",
       {{"C_BYPASS_10", "C_BYPASS_"}, {"R_PULLUP_1A", "R_PULLUP_"}, {"R1", "R1       "}},
       "- - -"},
      {"UTF-8 references cut between characters",
       {{"R\xc3\xa9sistance12", "R\xc3\xa9sistanc"}, {"R\xc3\xa9sistance13", "R\xc3\xa9sistanc"}},
       "- R\xc3\xa9sistance12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ReferenceCuts cuts;
    std::string answers;
    for (const Note& note : c.notes) {
      const std::optional<std::string_view> first = cuts.Note(note.whole, note.fitted);
      if (!answers.empty()) answers += " ";
      answers += first ? std::string(*first) : "-";
    }
    EXPECT_EQ(c.answers, answers);
  }
}

// Many references, so that the table grows several times: each keeps its first, found again
// after every growth, and only the cut that two of them share is named.
TEST(ReferenceCutsTest, KeepsEveryFirstReferenceAsTheTableGrows) {
  ReferenceCuts cuts;
  const auto fitted = [](int i) {
    std::string text = "P" + std::to_string(i);
    return text + std::string(9 - text.size(), ' ');
  };
  std::string named;
  for (int i = 0; i < 20000; ++i) {
    if (cuts.Note("P" + std::to_string(i), fitted(i))) named += "early " + std::to_string(i);
  }
  for (int i = 0; i < 20000; i += 997) {
    const std::optional<std::string_view> first = cuts.Note(fitted(i) + "Z", fitted(i));
    named += (first ? std::string(*first) : "-") + " ";
  }
  std::string expected;
  for (int i = 0; i < 20000; i += 997) expected += "P" + std::to_string(i) + " ";
  EXPECT_EQ(expected, named);
}

}  // namespace
}  // namespace corvane
