/*
 * Builds and keeps a help list of documents. TagUrl turns a tag into an address on the sites from
 * HelpSites. Add drops a document below the list's user level and uses Find to overwrite an
 * existing entry with the same address or HTML. Assign copies another list through Add after
 * taking its level. InitByTovanRu sets the level and adds the tag's page as the default document.
 */
#include "framework/help/T_Help.h"

#include "framework/help/HelpSites.h"

namespace {

// The maker's pages of InitByTovanRu's tags, below their site.
constexpr const char* kCoursePath = "learning/course/index.php?COURSE_ID=4&CHAPTER_ID=0452&LESSON_PATH=418.452";
constexpr const char* kLessonPath = "learning/course/index.php?COURSE_ID=4&LESSON_ID=97&LESSON_PATH=418.451.97";
// "настройка_линии_телефонии", percent-encoded UTF-8.
constexpr const char* kTelephonyPage = "%D0%BD%D0%B0%D1%81%D1%82%D1%80%D0%BE%D0%B9%D0%BA%D0%B0_%D0%BB%D0%B8%D0%BD%D0%B8"
                                       "%D0%B8_%D1%82%D0%B5%D0%BB%D0%B5%D1%84%D0%BE%D0%BD%D0%B8%D0%B8";

// The address a tag names; empty for a tag without a page.
std::string TagUrl(int ifMetaTag) {
    // A tag is a character code. An unknown tag gives an empty address, and InitByTovanRu then
    // adds nothing.
    switch (ifMetaTag) {
    case T_Help::kTagCourse:
        return help::WebSite() + kCoursePath;
    case T_Help::kTagTelephony:
        return help::PageUrl(kTelephonyPage);
    case T_Help::kTagLesson:
        return help::WebSite() + kLessonPath;
    default:
        return {};
    }
}

} // namespace

T_Help::T_Help(int ifUserLevel) : FUserLevel(ifUserLevel) {}

T_Help::~T_Help() { Clear(); }

void T_Help::Clear() { FItems.clear(); }

int T_Help::GetCount() const { return static_cast<int>(FItems.size()); }

// An index outside the list gives nullptr rather than reaching into the vector.
T_ItemHelp* T_Help::GetItem(int Index) const {
    if (Index < 0 || Index >= GetCount())
        return nullptr;
    return FItems[static_cast<size_t>(Index)].get();
}

void T_Help::Add(const std::string& cfCaptoin, const std::string& cfURL, const std::string& cfHTML, bool lfDefault,
                 int ifLevel) {
    // A lower number is a narrower audience. A level-2 user drops a level-1 document (1 < 2) but
    // takes level 2 and level 3 documents; a level-1 user takes all of them.
    if (ifLevel < FUserLevel)
        return;
    // A match on either the address or the HTML is overwritten in place, so it keeps its position.
    // When both are empty Find returns nullptr and a new document is appended.
    T_ItemHelp* item = Find(cfURL, cfHTML);
    if (item == nullptr)
        item = FItems.emplace_back(std::make_unique<T_ItemHelp>()).get();
    item->cCaption = cfCaptoin;
    item->cURL = cfURL;
    item->cHTML = cfHTML;
    item->lDefault = lfDefault;
    item->iLevel = ifLevel;
}

T_ItemHelp* T_Help::Find(const std::string& cfURL, const std::string& cfHTML) const {
    for (const auto& item : FItems)
        if ((!cfURL.empty() && item->cURL == cfURL) || (!cfHTML.empty() && item->cHTML == cfHTML))
            return item.get();
    return nullptr;
}

T_ItemHelp* T_Help::GetDefault() const {
    for (const auto& item : FItems)
        if (item->lDefault)
            return item.get();
    // Falls back to the first document, which is nullptr for an empty list.
    return GetItem(0);
}

void T_Help::Assign(const T_Help& rfHelp) {
    // Without this guard, Clear would empty the source before it is copied.
    if (&rfHelp == this)
        return;
    Clear();
    // The level is taken before the documents, so Add filters them by the copied level.
    FUserLevel = rfHelp.FUserLevel;
    FSetStatisticsAction = rfHelp.FSetStatisticsAction;
    for (const auto& item : rfHelp.FItems)
        Add(item->cCaption, item->cURL, item->cHTML, item->lDefault, item->iLevel);
}

int T_Help::GetLevel(bool lfIsTovan, bool lfIsAdmin) {
    if (lfIsTovan)
        return kLevelTovan;
    return lfIsAdmin ? kLevelAdmin : kLevelEverybody;
}

T_Help& T_Help::InitByTovanRu(T_Help& rfHelp, bool lfIsTovan, bool lfIsAdmin, int ifMetaTag,
                              const std::string& cfCaption, TSetStatisticsAction ffSetStatisticsAction) {
    // Overwrites any level rfHelp had. Documents already in the list are not filtered again.
    rfHelp.FUserLevel = GetLevel(lfIsTovan, lfIsAdmin);
    rfHelp.FSetStatisticsAction = ffSetStatisticsAction;
    // Added as the default at the everybody level, so it passes the filter for any user level.
    if (const std::string url = TagUrl(ifMetaTag); !url.empty())
        rfHelp.Add(cfCaption, url, "", true, kLevelEverybody);
    return rfHelp;
}

std::unique_ptr<T_Help> T_Help::InitByTovanRu(bool lfIsTovan, bool lfIsAdmin, int ifMetaTag,
                                              const std::string& cfCaption,
                                              TSetStatisticsAction ffSetStatisticsAction) {
    // Constructed at the user's level, which InitByTovanRu then sets again along with the page.
    auto help = std::make_unique<T_Help>(GetLevel(lfIsTovan, lfIsAdmin));
    InitByTovanRu(*help, lfIsTovan, lfIsAdmin, ifMetaTag, cfCaption, ffSetStatisticsAction);
    return help;
}
