// The help list: the user's level filter, replacing a document in place, the
// default document, copying, the maker's pages by tag and the sites they are on.
#include "framework/help/HelpSites.h"
#include "framework/help/T_Help.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// One call to Add, in its argument order. A document's level is the lowest user level it is shown
// to: a list made for level 2 keeps levels 2 and 3 and drops level 1.
struct Doc {
    std::string caption;
    std::string url;
    std::string html;
    bool isDefault;
    int level;
};

// Reads captions by index through GetCount and GetItem. A document replaced in place therefore
// shows in the slot of the one it replaced, not at the end.
std::vector<std::string> Captions(const T_Help& help) {
    std::vector<std::string> out;
    for (int i = 0; i < help.GetCount(); ++i)
        out.push_back(help.GetItem(i)->cCaption);
    return out;
}

// Sets an environment variable for the scope (unset when value is empty).
class ScopedEnv {
public:
    // An empty value unsets the variable, so a case can make the code fall back to its built-in
    // sites. The last argument of setenv overwrites any value already set.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }
    // Unsets on scope exit, whether or not the constructor set a value.
    ~ScopedEnv() { ::unsetenv(name_); }

private:
    const char* name_;
};

// Does nothing; only its address is compared, to show the statistics procedure is carried into
// copies and into lists made for a tag.
void StatisticsOf(const std::string&, const std::string&, int) {}

} // namespace

TEST(T_Help, AddFindAndDefaultFollowTheLevelsAndAddresses) {
    struct Case {
        const char* what;
        int userLevel;
        std::vector<Doc> adds;
        std::vector<std::string> captions; // in list order
        std::optional<std::string> defaultCaption;
    };
    // The default is the first document flagged as default, else the first document kept, else
    // none. For example, the first case flags nothing, so the first kept document, admins, is the
    // default. In the last case the only document is level 1 in a level-3 list, so nothing is kept
    // and there is no default. A match on address (letter case counts) or on non-empty HTML
    // replaces that document in place.
    const Case cases[] = {
        {"a level-2 list drops level 1 and keeps 2 and 3",
         2,
         {{"staff", "u1", "", false, 1}, {"admins", "u2", "", false, 2}, {"all", "u3", "", false, 3}},
         {"admins", "all"},
         "admins"},
        {"a level-1 list keeps every level", 1, {{"staff", "u1", "", false, 1}, {"all", "u3", "", false, 3}},
         {"staff", "all"}, "staff"},
        {"a known address is replaced in place",
         1,
         {{"a", "u1", "", false, 3}, {"b", "u2", "", false, 3}, {"a2", "u1", "<p>x</p>", true, 2}},
         {"a2", "b"},
         "a2"},
        {"a known HTML text is replaced in place",
         1,
         {{"h", "", "<p>one</p>", false, 3}, {"u", "u1", "", false, 3}, {"h2", "", "<p>one</p>", true, 3}},
         {"h2", "u"},
         "h2"},
        {"addresses differ in letter case", 1, {{"a", "http://x/A", "", false, 3}, {"b", "http://x/a", "", false, 3}},
         {"a", "b"}, "a"},
        {"documents without address and HTML are never found", 1,
         {{"x", "", "", false, 3}, {"y", "", "", false, 3}}, {"x", "y"}, "x"},
        {"two defaults: the first is the default", 1,
         {{"plain", "u0", "", false, 3}, {"first", "u1", "", true, 3}, {"second", "u2", "", true, 3}},
         {"plain", "first", "second"}, "first"},
        {"a replaced document can lose its default flag", 1,
         {{"a", "u1", "", true, 3}, {"b", "u2", "", false, 3}, {"a", "u1", "", false, 3}}, {"a", "b"}, "a"},
        {"an empty list has no default", 3, {{"staff", "u1", "", true, 1}}, {}, std::nullopt},
    };
    // Each case gets a fresh list, so documents never carry over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        T_Help help(c.userLevel);
        for (const Doc& d : c.adds)
            help.Add(d.caption, d.url, d.html, d.isDefault, d.level);
        EXPECT_EQ(Captions(help), c.captions);
        const T_ItemHelp* def = help.GetDefault();
        // A null default is mapped to nullopt, so the empty-list case checks that GetDefault
        // returns null.
        EXPECT_EQ(def ? std::optional<std::string>(def->cCaption) : std::nullopt, c.defaultCaption);
    }
}

TEST(T_Help, ADocumentReplacedInPlaceTakesEveryValue) {
    T_Help help(1);
    help.Add("a", "u1", "", false, 3);
    help.Add("b", "u2", "", false, 3);
    // Same address as a: it replaces a at index 0 and takes its HTML, the default flag and the
    // lower level 2, while b stays at index 1.
    help.Add("a2", "u1", "<p>x</p>", true, 2);
    const T_ItemHelp* item = help.GetItem(0);
    ASSERT_NE(item, nullptr);
    // Find matches on either key and returns the stored item itself. With both keys empty it finds
    // nothing.
    EXPECT_EQ(help.Find("u1", ""), item);
    EXPECT_EQ(help.Find("", "<p>x</p>"), item);
    EXPECT_EQ(help.Find("", ""), nullptr);
    EXPECT_EQ(item->cHTML, "<p>x</p>");
    EXPECT_TRUE(item->lDefault);
    EXPECT_EQ(item->iLevel, 2);
    // With two documents, index 2 and a negative index both give null.
    EXPECT_EQ(help.GetItem(2), nullptr);
    EXPECT_EQ(help.GetItem(-1), nullptr);
}

TEST(T_Help, AssignCopiesTheLevelTheProcedureAndEveryDocument) {
    T_Help source(1);
    source.FSetStatisticsAction = &StatisticsOf;
    source.Add("staff", "u1", "", false, 1);
    source.Add("all", "", "<b>x</b>", true, 3);
    // The copy's own level 3 and its document old must both be overwritten, not merged with the
    // source's.
    T_Help copy(3);
    copy.Add("old", "u9", "", false, 3);
    copy.Assign(source);
    EXPECT_EQ(copy.FUserLevel, 1);
    EXPECT_EQ(copy.FSetStatisticsAction, &StatisticsOf);
    EXPECT_EQ(Captions(copy), (std::vector<std::string>{"staff", "all"}));
    ASSERT_NE(copy.GetDefault(), nullptr);
    EXPECT_EQ(copy.GetDefault()->cHTML, "<b>x</b>");
    // The copy's documents are its own.
    source.Clear();
    EXPECT_EQ(copy.GetCount(), 2);
    // Assigning a list to itself leaves both of its documents in place.
    copy.Assign(copy);
    EXPECT_EQ(copy.GetCount(), 2);
}

// Staff rights win over administrator rights: staff gives 1 either way, administrator alone gives
// 2, and neither gives 3.
TEST(T_Help, TheUsersLevelComesFromStaffAndAdministratorRights) {
    EXPECT_EQ(T_Help::GetLevel(true, true), 1);
    EXPECT_EQ(T_Help::GetLevel(true, false), 1);
    EXPECT_EQ(T_Help::GetLevel(false, true), 2);
    EXPECT_EQ(T_Help::GetLevel(false, false), 3);
}

TEST(T_Help, InitByTovanRuAddsThePageOfTheTag) {
    // Both site variables are unset, so the expected addresses are the built-in ones.
    const ScopedEnv web("TOVAN_WEB_SITE", "");
    const ScopedEnv docs("TOVAN_HELP_SITE", "");
    struct Case {
        int tag;
        std::string url; // empty: no document
    };
    // Each known tag gives one page; the unknown tag x adds nothing.
    const Case cases[] = {
        {':', "https://www.tovan.ru/learning/course/index.php?COURSE_ID=4&CHAPTER_ID=0452&LESSON_PATH=418.452"},
        {'d', "https://help.tovan.ru/%D0%BD%D0%B0%D1%81%D1%82%D1%80%D0%BE%D0%B9%D0%BA%D0%B0_%D0%BB%D0%B8%D0%BD%D0%B8"
              "%D0%B8_%D1%82%D0%B5%D0%BB%D0%B5%D1%84%D0%BE%D0%BD%D0%B8%D0%B8"},
        {'e', "https://www.tovan.ru/learning/course/index.php?COURSE_ID=4&LESSON_ID=97&LESSON_PATH=418.451.97"},
        {'x', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.tag));
        // Not staff but administrator, so the level is 2, as GetLevel gives. The caption passed
        // becomes the document's caption.
        const auto help = T_Help::InitByTovanRu(false, true, c.tag, "Линия", &StatisticsOf);
        EXPECT_EQ(help->FUserLevel, 2);
        EXPECT_EQ(help->FSetStatisticsAction, &StatisticsOf);
        if (c.url.empty()) {
            EXPECT_EQ(help->GetCount(), 0);
            continue;
        }
        ASSERT_EQ(help->GetCount(), 1);
        const T_ItemHelp& item = *help->GetItem(0);
        EXPECT_EQ(item.cCaption, "Линия");
        EXPECT_EQ(item.cURL, c.url);
        EXPECT_EQ(item.cHTML, "");
        EXPECT_TRUE(item.lDefault);
        // The page is added for every level and as the default, with no HTML text.
        EXPECT_EQ(item.iLevel, 3);
    }

    // A list handed in takes the user's level and keeps what it held.
    T_Help given(3);
    given.Add("old", "u1", "", false, 3);
    // This overload fills the list it is given and returns that same list by reference. Staff
    // rights set its level to 1, and the page is appended after the document the list already
    // held.
    EXPECT_EQ(&T_Help::InitByTovanRu(given, true, false, 'e', "Урок", nullptr), &given);
    EXPECT_EQ(given.FUserLevel, 1);
    EXPECT_EQ(Captions(given), (std::vector<std::string>{"old", "Урок"}));
}

// The sites are the deployment's when it names web addresses, else the maker's.
TEST(HelpSites, TheDeploymentNamesTheSitesWithWebAddressesOnly) {
    struct Case {
        std::string value;
        std::string docs; // Site() with TOVAN_HELP_SITE = value
        std::string web;  // WebSite() with TOVAN_WEB_SITE = value
    };
    // Only web addresses, http and https here, are taken from the variables, with a slash appended
    // when missing, as the 8080 case shows. The file and javascript values fall back to the
    // built-in sites, as an empty value does.
    const Case cases[] = {
        {"", "https://help.tovan.ru/", "https://www.tovan.ru/"},
        {"http://docs.tovan.test:8080/help", "http://docs.tovan.test:8080/help/", "http://docs.tovan.test:8080/help/"},
        {"https://tovan.test/", "https://tovan.test/", "https://tovan.test/"},
        {"file:///etc/passwd", "https://help.tovan.ru/", "https://www.tovan.ru/"},
        {"javascript:alert(1)", "https://help.tovan.ru/", "https://www.tovan.ru/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The same value goes into both variables, so each case checks both sites.
        const ScopedEnv docs("TOVAN_HELP_SITE", c.value);
        const ScopedEnv web("TOVAN_WEB_SITE", c.value);
        EXPECT_EQ(help::Site(), c.docs);
        // PageUrl puts the page name right after Site(), which ends in a slash in every case here.
        EXPECT_EQ(help::PageUrl("dba_TFormFirebird"), c.docs + "dba_TFormFirebird");
        EXPECT_EQ(help::WebSite(), c.web);
    }
}
