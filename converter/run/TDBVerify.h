#pragma once
// The structure comparison after a restore: the user objects of ten kinds are
// counted in the system tables of the reference database ("Эталонная", the
// source under its new name) and of the new one ("Новая"), each kind as a
// step of its own; every difference and every count that cannot be read fails
// the comparison. The application's log table DBA_LOG with its triggers and
// indices and the generator GEN_DBA_LOG_ID are left out.
#include "converter/role/TDBSysInfo.h"
#include "framework/steps/TLoadFormClass.h"

#include <array>
#include <string>

class TDBVerify : public TLoadFormClass {
public:
    enum Kind { Domains, Tables, Views, Procedures, Triggers, Generators, Exceptins, UDFs, Roles, Indices, kKinds };

    // One kind of object: how its step is captioned, how it is counted, how
    // its difference reads.
    struct TCountRow {
        const char* caption;
        const char* kind;   // in the step's log lines: "CompareCount" + kind
        const char* noun;   // genitive plural
        const char* query;  // one column "cnt"
        const char* param;  // the value of :p1, or null
        const char* ending; // after the counts of a difference
    };
    static const std::array<TCountRow, kKinds>& Rows();

    // The compared roles are rcParam's "Эталонная" and "Новая" unless given.
    TDBVerify(ILoadingFrameOwner* rfForm, TShowLog ffShowLog, IMainThread* mainThread = nullptr,
              TDBSysInfo* rfDBMain = nullptr, TDBSysInfo* rfDBFix = nullptr);
    ~TDBVerify() override;

    // Counts in the reference and in the new database; they start at 0 and
    // keep their value when a count cannot be read.
    std::array<int, kKinds> iDbMainCount{};
    std::array<int, kKinds> iDBFixCount{};
    // The comparison has run (also when its connection steps failed).
    bool IsDone = false;

    // Connects both roles (steps 1 and 2), then, when both connected, runs the
    // ten comparisons (steps 3 to 12), each also after an earlier difference.
    // The outcome is lError and the difference texts in cError.
    void DBVerify();
    // One comparison step.
    bool CompareCount(Kind kind);

    // "\r\nОшибка: Не совпадает количество <noun>: ..." + the row's ending.
    static std::string DifferenceText(Kind kind, int iMain, int iFix);
    // Report texts for a window; the run does not use them.
    std::string CompareDBStr() const;
    std::string VerifyResultToStr() const;

private:
    // The count of the row in the role; throws what the query raised.
    static int ReadCount(TDBSysInfo& role, const TCountRow& row);

    TDBSysInfo* rDBMain;
    TDBSysInfo* rDBFix;
};
