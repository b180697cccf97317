// The static expat built from Debian's sources, run under wine: it reads UTF-8 and references,
// and its guards against entity and allocation amplification are compiled in, as in the library
// that Debian ships.
#include <expat.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct Parsed {
  XML_Error error = XML_ERROR_NONE;
  std::string values;  // each attribute's value, then a '|'
};

void OnStart(void* data, const XML_Char*, const XML_Char** attributes) {
  auto* parsed = static_cast<Parsed*>(data);
  for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
    parsed->values += attribute[1];
    parsed->values += '|';
  }
}

// Parses `document` in one piece; `limits` may tighten the parser before it starts.
template <typename Limits>
Parsed Parse(std::string_view document, Limits limits) {
  Parsed parsed;
  XML_Parser parser = XML_ParserCreate(nullptr);
  EXPECT_NE(parser, nullptr);
  if (parser == nullptr) return parsed;
  XML_SetUserData(parser, &parsed);
  XML_SetStartElementHandler(parser, &OnStart);
  limits(parser);
  if (XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) !=
      XML_STATUS_OK) {
    parsed.error = XML_GetErrorCode(parser);
  }
  XML_ParserFree(parser);
  return parsed;
}

Parsed Parse(std::string_view document) {
  return Parse(document, [](XML_Parser) {});
}

TEST(Expat, ReadsUtf8AndEveryKindOfReference) {
  const Parsed parsed = Parse(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE export [<!ENTITY maker \"Acme &#x56DE;\">]>\n"
      "<export><comp ref=\"回路1\" value=\"&maker; &#1089;&amp;&lt;&#x1F600;\"/></export>\n");
  EXPECT_EQ(parsed.error, XML_ERROR_NONE) << XML_ErrorString(parsed.error);
  EXPECT_EQ(parsed.values, "回路1|Acme 回 с&<\xF0\x9F\x98\x80|");
}

TEST(Expat, StopsEntityAmplification) {
  std::string document = "<!DOCTYPE d [<!ENTITY e0 \"0123456789abcdef\">";
  for (int level = 1; level <= 12; ++level) {
    const std::string below = "&e" + std::to_string(level - 1) + ";";
    document += "<!ENTITY e" + std::to_string(level) + " \"";
    for (int copy = 0; copy < 10; ++copy) document += below;
    document += "\">";
  }
  document += "]><d a=\"&e12;\"/>";
  EXPECT_EQ(Parse(document).error, XML_ERROR_AMPLIFICATION_LIMIT_BREACH);
}

// The allocation tracker is compiled in only where XML_GE is 1, which Debian's own build
// defines and the CMake config does not: without it, the tight limit below is never checked.
TEST(Expat, TracksAllocationsAgainstTheInput) {
  std::string document = "<d";
  for (int i = 0; i < 200; ++i) document += " a" + std::to_string(i) + "=\"v\"";
  document += "/>";
  EXPECT_EQ(Parse(document).error, XML_ERROR_NONE);
  const Parsed tight = Parse(document, [](XML_Parser parser) {
    ASSERT_TRUE(XML_SetAllocTrackerActivationThreshold(parser, 1));
    ASSERT_TRUE(XML_SetAllocTrackerMaximumAmplification(parser, 1.0f));
  });
  EXPECT_EQ(tight.error, XML_ERROR_NO_MEMORY) << XML_ErrorString(tight.error);
}

// A netlist may be larger than 2 GiB; a long, which XML_Index is without XML_LARGE_SIZE, has 32
// bits on Windows.
static_assert(sizeof(XML_Index) == 8 && sizeof(XML_Size) == 8,
              "expat.h is included without XML_LARGE_SIZE");

// expat.h gives XML_Index and XML_Size the width the library was built with only when the
// includer defines XML_LARGE_SIZE as the library's build did; a mismatch truncates positions.
TEST(Expat, PositionsHaveTheLibrarysWidth) {
  bool library_large = false;
  bool dtd = false;
  bool ns = false;
  for (const XML_Feature* feature = XML_GetFeatureList(); feature->feature != XML_FEATURE_END;
       ++feature) {
    library_large |= feature->feature == XML_FEATURE_LARGE_SIZE;
    dtd |= feature->feature == XML_FEATURE_DTD;
    ns |= feature->feature == XML_FEATURE_NS;
  }
#ifdef XML_LARGE_SIZE
  EXPECT_TRUE(library_large);
#else
  EXPECT_FALSE(library_large);
#endif
  EXPECT_TRUE(dtd);
  EXPECT_TRUE(ns);
}

}  // namespace
