#pragma once
// The help list a window hands to the help window: a few documents, each a
// caption (HTML allowed) with a web address or a piece of HTML, filtered by
// the level of the user who asks. Plain objects; the window shows them.
#include <memory>
#include <string>
#include <vector>

// The usage statistics procedure a caller may hand in; kept and copied, never
// called by the list.
using TSetStatisticsAction = void (*)(const std::string& EventGroup, const std::string& EventName, int EventTime);

class T_ItemHelp {
public:
    std::string cCaption;
    // Empty when the document is HTML.
    std::string cURL;
    // Empty when the document is a web page.
    std::string cHTML;
    // 1 maker staff only, 2 administrators and maker staff, 3 everybody.
    int iLevel = 3;
    // The document to show first.
    bool lDefault = false;
};

class T_Help {
public:
    // Levels of users and documents.
    static constexpr int kLevelTovan = 1;
    static constexpr int kLevelAdmin = 2;
    static constexpr int kLevelEverybody = 3;

    // Tags of the maker's pages InitByTovanRu knows.
    static constexpr int kTagCourse = ':';
    static constexpr int kTagTelephony = 'd';
    static constexpr int kTagLesson = 'e';

    explicit T_Help(int ifUserLevel);
    ~T_Help();
    T_Help(const T_Help&) = delete;
    T_Help& operator=(const T_Help&) = delete;

    void Clear();
    int GetCount() const;
    // nullptr for an index outside 0 .. count - 1.
    T_ItemHelp* GetItem(int Index) const;
    // Adds a document, or overwrites in place the one with this address or
    // HTML; a document below the user's level is not taken.
    void Add(const std::string& cfCaptoin, const std::string& cfURL, const std::string& cfHTML, bool lfDefault,
             int ifLevel);
    // The first document whose address equals a non-empty cfURL or whose HTML
    // equals a non-empty cfHTML (exact, case-sensitive); nullptr when none.
    T_ItemHelp* Find(const std::string& cfURL, const std::string& cfHTML) const;
    // The first document marked default, else the first one; nullptr when empty.
    T_ItemHelp* GetDefault() const;
    // Becomes a copy of rfHelp: its user level, statistics procedure and documents.
    void Assign(const T_Help& rfHelp);

    // 1 for the maker's staff, else 2 for an administrator, else 3.
    static int GetLevel(bool lfIsTovan, bool lfIsAdmin);
    // Sets rfHelp to the user's level and adds the one maker's page the tag
    // names (no page for another tag); returns rfHelp.
    static T_Help& InitByTovanRu(T_Help& rfHelp, bool lfIsTovan, bool lfIsAdmin, int ifMetaTag,
                                 const std::string& cfCaption, TSetStatisticsAction ffSetStatisticsAction);
    // The same into a new list.
    static std::unique_ptr<T_Help> InitByTovanRu(bool lfIsTovan, bool lfIsAdmin, int ifMetaTag,
                                                 const std::string& cfCaption,
                                                 TSetStatisticsAction ffSetStatisticsAction);

    int FUserLevel;
    std::vector<std::unique_ptr<T_ItemHelp>> FItems;
    TSetStatisticsAction FSetStatisticsAction = nullptr;
};
