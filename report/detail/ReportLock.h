// The report's lock rule, the one place that implements it (internal; the
// rule and its measurements: docs/threads.md).
//
// THE RULE: every operation that reads or changes a report takes a
// ReportLock of that report at its entry, and the lock holds the report's
// mutex exactly while the report is hooked. "Every operation" is: each
// member of RunJournal; each member of LogItem that reads or changes an item
// stored in a report (the setters and assignment, navigation, Refresh,
// GetTextForm; the inline getters read only fields that no companion report
// writes); the exports, the difference of two reports, the records for
// managed callers and the C functions. A companion report always holds the
// mutex (ReportLock::Always), for its whole turn.
//
// Why only while hooked: while a report is not hooked no companion report
// can arrive (unhooking waits until none is running), and the host's own
// calls, which the host serialises, need no lock; so the logging path of an
// unhooked report pays one relaxed load and one branch per operation. Taking
// an uncontended mutex always was measured at some 10 ns per logged message
// (1.14-1.18x the unhooked path); see docs/threads.md.
//
// Whether the report is hooked is read without the mutex: only the host's
// own calls set it. A companion report holds the mutex before any operation
// it calls looks, so whatever that operation reads there, it is covered.
// Operations call one another: the lock counts how often its holder took it.
// Nothing here is shared between reports: each report has its own mutex,
// and nothing of one report is read or written by another report's thread.
#pragma once

#include "report/RunJournal.h"

#include <atomic>
#include <functional>
#include <mutex>

class ReportLock {
public:
    explicit ReportLock(const RunJournal& report) : ReportLock(&report) {}
    // No lock for an item of no report (null).
    explicit ReportLock(const RunJournal* report)
        : m_pFirst(report != nullptr && IsHooked(*report) ? report : nullptr), m_pSecond(nullptr) {
        Lock(m_pFirst);
    }
    // Both reports' locks (`a` may be null), taken in a fixed order so that
    // two such locks never wait on each other.
    ReportLock(const RunJournal* a, const RunJournal& b)
        : m_pFirst(a != nullptr && IsHooked(*a) ? a : nullptr),
          m_pSecond(a != &b && IsHooked(b) ? &b : nullptr) {
        if (m_pFirst != nullptr && m_pSecond != nullptr &&
            std::less<const RunJournal*>()(m_pSecond, m_pFirst))
            std::swap(m_pFirst, m_pSecond);
        Lock(m_pFirst);
        Lock(m_pSecond);
    }
    ~ReportLock() {
        Unlock(m_pSecond);
        Unlock(m_pFirst);
    }
    ReportLock(const ReportLock&) = delete;
    ReportLock& operator=(const ReportLock&) = delete;

    // Held by a companion report for its whole turn, hooked or not.
    struct Always {
        explicit Always(const RunJournal& report) : m_Report(report) { Lock(&m_Report); }
        ~Always() { Unlock(&m_Report); }
        Always(const Always&) = delete;
        Always& operator=(const Always&) = delete;
        const RunJournal& m_Report;
    };

private:
    static bool IsHooked(const RunJournal& report) {
        return report.m_pHookReport.load(std::memory_order_relaxed) != nullptr;
    }
    // A value that tells the running threads apart: the thread pointer,
    // which costs one instruction to read.
    static const void* Self() {
#ifdef __has_builtin
#if __has_builtin(__builtin_thread_pointer)
#define RJ_HAS_THREAD_POINTER
#endif
#endif
#ifdef RJ_HAS_THREAD_POINTER
#undef RJ_HAS_THREAD_POINTER
        return __builtin_thread_pointer();
#else
        static thread_local const char anchor = 0;
        return &anchor;
#endif
    }
    // Only the holder finds itself in m_MutexOwner (it clears it before it
    // lets go), so a relaxed read tells a thread whether it holds the lock.
    static void Lock(const RunJournal* report) {
        if (report == nullptr)
            return;
        const void* const self = Self();
        if (report->m_MutexOwner.load(std::memory_order_relaxed) != self) {
            report->m_Mutex.lock();
            report->m_MutexOwner.store(self, std::memory_order_relaxed);
        }
        ++report->m_MutexDepth;
    }
    static void Unlock(const RunJournal* report) {
        if (report == nullptr || --report->m_MutexDepth > 0)
            return;
        report->m_MutexOwner.store(nullptr, std::memory_order_relaxed);
        report->m_Mutex.unlock();
    }

    const RunJournal* m_pFirst;
    const RunJournal* m_pSecond;
};
