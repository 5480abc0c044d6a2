#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "messages/language.h"
#include "messages_fixtures.h"

namespace dadoz {
namespace {

struct ParseCase {
  const char *text;
  const char *language;
  const char *abbreviation;
  const char *territory;
  const char *character_set;
};

TEST(LanguageSettings, ParsesLanguageTerritoryAndCharacterSet) {
  const ParseCase cases[] = {
      {"AMERICAN_AMERICA.WE8ISO8859P1", "AMERICAN", "US", "AMERICA", "WE8ISO8859P1"},
      {"german_germany.we8iso8859p1", "GERMAN", "D", "GERMANY", "WE8ISO8859P1"},
      {" german _ austria . we8iso8859p1 ", "GERMAN", "D", "AUSTRIA", "WE8ISO8859P1"},
      {"FRENCH", "FRENCH", "F", "AMERICA", "WE8ISO8859P1"},
      {"GERMAN DIN", "GERMAN DIN", "D", "AMERICA", "WE8ISO8859P1"},
      {"GERM", "AMERICAN", "US", "AMERICA", "WE8ISO8859P1"},  // names match only whole
      {"KLINGON_X.Y", "AMERICAN", "US", "X", "Y"},
      {"", "AMERICAN", "US", "AMERICA", "WE8ISO8859P1"},
      {"danish.WE8DEC", "DANISH", "DK", "AMERICA", "WE8DEC"},
      {"_NORWAY", "AMERICAN", "US", "NORWAY", "WE8ISO8859P1"},
      {".UTF8", "AMERICAN", "US", "AMERICA", "UTF8"},
      {"Canadian French_Canada.WE8ISO8859P1", "CANADIAN FRENCH", "FRC", "CANADA", "WE8ISO8859P1"},
      {"SIMPLIFIED CHINESE_CHINA.ZHS16GBK", "SIMPLIFIED CHINESE", "ZHS", "CHINA", "ZHS16GBK"},
      // A "_" after the dot still starts the territory.
      {"SPANISH.WE8_X", "SPANISH", "E", "X", "WE8_X"},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.text);
    LanguageSettings settings{};
    EXPECT_EQ(language_settings_parse(c.text, std::strlen(c.text), &settings), 0);
    EXPECT_STREQ(language_name(settings.language), c.language);
    char abbreviation[100];
    language_abbreviation(&settings, abbreviation, sizeof abbreviation);
    EXPECT_STREQ(abbreviation, c.abbreviation);
    EXPECT_STREQ(settings.territory, c.territory);
    EXPECT_STREQ(settings.character_set, c.character_set);
  }
}

TEST(LanguageSettings, ParseReadsOnlyTheGivenLength) {
  const char text[] = "DANISH_DENMARK.X";
  LanguageSettings settings{};
  language_settings_parse(text, 6, &settings);  // "DANISH" alone
  EXPECT_STREQ(language_name(settings.language), "DANISH");
  EXPECT_STREQ(settings.territory, "AMERICA");
}

TEST(LanguageTable, RowsAndSharedAbbreviations) {
  struct Row {
    std::uint16_t index;
    const char *name;
    const char *abbreviation;
  };
  const Row rows[] = {{1, "AMERICAN", "US"},   {4, "CANADIAN FRENCH", "FRC"},
                      {10, "DANISH", "DK"},    {16, "BRAZILIAN PORTUGUESE", "PTB"},
                      {24, "CATALAN", "E"},    {28, "HEBREW", "IW"},
                      {33, "GERMAN DIN", "D"}, {34, "LATIN AMERICAN SPANISH", "ESA"},
                      {37, "ENGLISH", "US"},   {41, "TRADITIONAL CHINESE", "ZHT"}};
  for (const Row &row : rows) {
    EXPECT_STREQ(language_name(row.index), row.name);
    EXPECT_STREQ(language_file_abbreviation(row.index), row.abbreviation);
  }
  EXPECT_EQ(language_name(0), nullptr);
  EXPECT_EQ(language_name(42), nullptr);
  // Every name finds its own row.
  for (std::uint16_t i = 1; i <= kLanguageCount; ++i) {
    EXPECT_EQ(language_find(language_name(i), std::strlen(language_name(i))), i);
  }
}

TEST(LanguageSettings, AbbreviationIsCutToTheBuffer) {
  LanguageSettings settings{};
  language_settings_parse("TRADITIONAL CHINESE", 19, &settings);
  char small[3];
  EXPECT_EQ(language_abbreviation(&settings, small, sizeof small), 2u);
  EXPECT_STREQ(small, "ZH");
}

TEST(LanguageSettings, FromTheEnvironment) {
  struct Case {
    const char *value;  // null: unset
    const char *language;
  };
  const Case cases[] = {{nullptr, "AMERICAN"},
                        {"german_austria.we8iso8859p1", "GERMAN"},
                        {"  FRENCH_FRANCE.WE8ISO8859P1 ", "FRENCH"},
                        {"GERMAN DIN", "GERMAN DIN"},
                        {"GERM", "AMERICAN"},
                        {"", "AMERICAN"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    testing::MessageEnvironment environment;
    if (c.value != nullptr) environment.env.set("NLS_LANG", std::string(c.value));
    LanguageSettings settings{};
    EXPECT_EQ(language_settings_from_environment(&settings), 0);
    EXPECT_STREQ(language_name(settings.language), c.language);
  }
}

}  // namespace
}  // namespace dadoz
