/*
 * Builds the step list of a made-up job and plays it back on a report. MakeJobScript calls nested
 * writer functions, from models and markers down to sizes, which share one ScriptWriter holding
 * the remaining item budget, the steps so far and the state of a fixed pseudo-random sequence.
 * Counts, optional messages and the names of models, pieces and sizes are drawn from that
 * sequence, so a draw added, removed or moved can change everything after it. Replay only reads
 * the finished list, so a timed loop around it pays for no draws.
 */
#include "bench/JobScript.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace {

// One message: its status, the type it is anchored at and its two wordings.
struct MessageText {
    LogItem::Status status;
    LogItem::Type anchor;
    const char* typical;
    const char* brief;
};

const MessageText kPieceRead{LogItem::INFO, LogItem::PIECE, "Piece read with 42 contour points",
                             "piece read"};
const MessageText kSeamMissing{LogItem::WARNING, LogItem::PIECE,
                               "Seam allowance missing on one edge", "seam missing"};
const MessageText kOpenContour{LogItem::FATAL, LogItem::PIECE, "Contour is not closed",
                               "open contour"};
const MessageText kGraded{LogItem::INFO, LogItem::SIZE, "Graded from the base size", "graded"};
const MessageText kNoGradeRule{LogItem::WARNING, LogItem::SIZE,
                               "Grade rule not found, base size copied", "no grade rule"};
const MessageText kNoRuleTable{LogItem::FATAL, LogItem::FILE, "Rule table not found",
                               "no rule table"};
const MessageText kModelLoaded{LogItem::INFO, LogItem::MODEL, "Model loaded with all its pieces",
                               "model loaded"};
const MessageText kLowEfficiency{LogItem::WARNING, LogItem::MARKER,
                                 "Marker efficiency below 80 percent", "low efficiency"};
const MessageText kFileRead{LogItem::INFO, LogItem::FILE, "File read completely", "file read"};
const MessageText kActivityDone{LogItem::INFO, LogItem::ACTIVITY, "Activity finished in time",
                                "done"};

const char* const kActivities[] = {"Import", "Grade", "Check"};
const char* const kModels[] = {"Jacket", "Blouse", "Trousers", "Skirt", "Coat", "Vest"};
const char* const kPieces[] = {"Front", "Back",   "Sleeve", "Collar",
                               "Cuff",  "Pocket", "Yoke",   "Hood"};
const char* const kSizes[] = {"S", "M", "L", "XL", "XXL"};

template <typename T, std::size_t N> std::uint32_t CountOf(T (&)[N]) {
    return static_cast<std::uint32_t>(N);
}

// Writes the steps while the item budget lasts; once it is spent, opening
// fails and messages are dropped, so the callers' loops simply wind down.
class ScriptWriter {
public:
    ScriptWriter(int items, TextLength texts) : m_Left(items), m_Texts(texts) {
        // An item gives one OPEN or MESSAGE step and at most one CLOSE, so the list never has to
        // grow. Three items reach the bound: activity, file and model open, then close, six steps.
        m_Steps.reserve(static_cast<std::size_t>(items) * 2);
    }

    // After true the caller must call Close, even if the budget runs out in between; after false
    // no step was written and it must not.
    bool Open(LogItem::Type type, std::string descr) {
        if (m_Left == 0)
            return false;
        --m_Left;
        m_Steps.push_back({JobStep::OPEN, type, LogItem::INFO, std::move(descr)});
        return true;
    }
    void Close() { m_Steps.push_back({JobStep::CLOSE, LogItem::UNKNOWN, LogItem::INFO, {}}); }
    void Message(const MessageText& message) {
        if (m_Left == 0)
            return;
        --m_Left;
        // The wording takes no draw, so both text lengths give the same steps in the same order.
        m_Steps.push_back({JobStep::MESSAGE, message.anchor, message.status,
                           m_Texts == TextLength::TYPICAL ? message.typical : message.brief});
    }
    // Messages `message` in one of `oneIn` cases.
    void MessageSometimes(const MessageText& message, std::uint32_t oneIn) {
        // With oneIn 8 the message comes when a draw from 0 to 7 is 0. The draw is made even when
        // Message then drops the text.
        if (Next(oneIn) == 0)
            Message(message);
    }
    bool Spent() const { return m_Left == 0; }

    // A number in 0 .. bound - 1 from a fixed xorshift sequence.
    std::uint32_t Next(std::uint32_t bound) {
        // The state must start nonzero, because zero would map to itself; from a nonzero state it
        // never gets there. bound must be nonzero too, since it divides.
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        return m_State % bound;
    }
    // `name` as it is, in lower case or in upper case.
    std::string Variant(const char* name) {
        std::string text(name);
        // One draw serves the whole name: Front stays Front on 0, becomes front on 1 and FRONT on
        // 2.
        const std::uint32_t variant = Next(3);
        for (char& c : text) {
            if (variant == 1)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            else if (variant == 2)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return text;
    }
    std::vector<JobStep> Take() { return std::move(m_Steps); }

private:
    int m_Left;
    TextLength m_Texts;
    std::uint32_t m_State = 0x2545f491u;
    std::vector<JobStep> m_Steps;
};

void WriteSizes(ScriptWriter& w, std::uint32_t most) {
    // The count is drawn once, before the first pass: most = 3 gives 1 to 3 sizes. most = 1 always
    // gives one, yet its draw still advances the sequence.
    for (std::uint32_t s = 0, sizes = 1 + w.Next(most); s < sizes; ++s) {
        if (!w.Open(LogItem::SIZE, w.Variant(kSizes[w.Next(CountOf(kSizes))])))
            return;
        w.Message(kGraded);
        w.MessageSometimes(kNoGradeRule, 8);
        w.Close();
    }
}

void WritePiece(ScriptWriter& w, std::uint32_t mostSizes) {
    if (!w.Open(LogItem::PIECE, w.Variant(kPieces[w.Next(CountOf(kPieces))])))
        return;
    w.Message(kPieceRead);
    WriteSizes(w, mostSizes);
    w.MessageSometimes(kSeamMissing, 4);
    w.MessageSometimes(kOpenContour, 32);
    w.Close();
}

void WriteModel(ScriptWriter& w) {
    if (!w.Open(LogItem::MODEL, w.Variant(kModels[w.Next(CountOf(kModels))])))
        return;
    for (std::uint32_t p = 0, pieces = 2 + w.Next(4); p < pieces && !w.Spent(); ++p)
        WritePiece(w, 3);
    w.MessageSometimes(kNoRuleTable, 64); // found up the open path, at the file
    w.Message(kModelLoaded);
    w.Close();
}

void WriteMarker(ScriptWriter& w, unsigned number) {
    // The name follows the file's batch without case variants, so it can return unchanged under
    // another activity.
    if (!w.Open(LogItem::MARKER, "MK-" + std::to_string(number)))
        return;
    for (std::uint32_t p = 0, pieces = 2 + w.Next(3); p < pieces && !w.Spent(); ++p)
        WritePiece(w, 1);
    w.MessageSometimes(kLowEfficiency, 3);
    w.Close();
}

// Each activity reads the same files again, named in another case.
std::string FileName(unsigned batch, int activity) {
    // activity is the index here and must be 0 to 2: batch 7 gives batch0007.dat, Batch0007.dat,
    // then BATCH0007.DAT.
    const char* const patterns[] = {"batch%04u.dat", "Batch%04u.dat", "BATCH%04u.DAT"};
    char name[32];
    std::snprintf(name, sizeof name, patterns[activity], batch);
    return name;
}

} // namespace

std::vector<JobStep> MakeJobScript(int items, TextLength texts) {
    ScriptWriter w(items, texts);
    const unsigned filesPerActivity = 3;
    // Each round opens at least one activity, so the budget always runs out. The first round goes
    // over batches 0 to 2 once per activity, the next over 3 to 5. With 0 items the script is
    // empty.
    for (unsigned firstBatch = 0; !w.Spent(); firstBatch += filesPerActivity) {
        for (int a = 0; a < 3 && !w.Spent(); ++a) {
            if (!w.Open(LogItem::ACTIVITY, kActivities[a]))
                break;
            for (unsigned f = 0; f < filesPerActivity && !w.Spent(); ++f) {
                const unsigned batch = firstBatch + f;
                if (!w.Open(LogItem::FILE, FileName(batch, a)))
                    break;
                for (std::uint32_t m = 0, models = 1 + w.Next(3); m < models && !w.Spent(); ++m)
                    WriteModel(w);
                if (w.Next(2) == 0)
                    WriteMarker(w, batch);
                w.Message(kFileRead);
                w.Close();
            }
            w.Message(kActivityDone);
            w.Close();
        }
    }
    return w.Take();
}

void Replay(const std::vector<JobStep>& script, RunJournal& report) {
    for (const JobStep& step : script) {
        switch (step.kind) {
        case JobStep::OPEN:
            report.OpenItem(step.text, step.type, LogItem::INFO, LogItem::NONE);
            break;
        case JobStep::MESSAGE:
            // Any status other than FATAL and WARNING is logged through Info.
            if (step.status == LogItem::FATAL)
                report.Error(step.text, step.type);
            else if (step.status == LogItem::WARNING)
                report.Warning(step.text, step.type);
            else
                report.Info(step.text, step.type);
            break;
        case JobStep::CLOSE:
            report.CloseItem();
            break;
        }
    }
}
