// Matching two runs object by object, and what differs between them.
//
// Both runs go into one table of object paths: a node per distinct (parent
// node, type, case-folded description), found through an open-addressing
// hash table of node indices that compares descriptions in place (no key
// is built). Each node keeps, per run, whether it occurs, its worst status
// and its total duration; a second table counts the FATAL and WARNING
// messages per (node, status, case-folded text) and run. A formatted
// message counts by its format string (its field "rj.format"), so that "gap
// of 0.45 mm" and "gap of 0.52 mm" are one warning. The fields of the items
// of a node are gathered per run and compared key by key.
#include "diff/RunDiff.h"

#include "report/detail/FieldTable.h"
#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportLock.h"
#include "views/detail/SubItemKeyTable.h"
#include "views/detail/Timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace runjournal {

namespace {

const int kRoot = -1;
const int kBase = 0, kNew = 1;

unsigned char LowerAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Compares two descriptions as the matching does: ASCII letters folded, up
// to the first zero byte.
int CompareIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const unsigned char x = LowerAscii(static_cast<unsigned char>(*a));
        const unsigned char y = LowerAscii(static_cast<unsigned char>(*b));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

struct Node {
    std::int32_t parent = -1; // node index, -1 for the report's own node
    LogItem::Type type = LogItem::ROOT;
    std::uint32_t hash = 0;
    const char* descr = ""; // as first met, the new run first
    bool present[2] = {false, false};
    LogItem::Status status[2] = {LogItem::INFO, LogItem::INFO};
    std::int64_t duration[2] = {0, 0};
};

struct MessageCount {
    std::int32_t node;
    LogItem::Status status;
    std::uint32_t hash;
    const char* text; // as first met
    int count[2] = {0, 0};
};

// An open-addressing table of entry indices (+1, 0 for empty), sized once
// for at most half of its slots; `Equal(entry)` tells whether an entry has
// the key looked for.
class IndexTable {
public:
    void Reserve(std::size_t entries) {
        std::size_t size = 16;
        while (size < 2 * entries)
            size *= 2;
        if (size > m_Slots.size())
            m_Slots.assign(size, 0);
    }
    // The entry with the key, or the slot where it belongs as -(slot + 1).
    template <typename Equal> std::int64_t Find(std::uint32_t hash, Equal equal) const {
        const std::size_t mask = m_Slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = m_Slots[i];
            if (slot == 0)
                return -static_cast<std::int64_t>(i) - 1;
            if (equal(slot - 1))
                return slot - 1;
        }
    }
    void Put(std::int64_t where, std::size_t entry) {
        m_Slots[static_cast<std::size_t>(-where - 1)] = static_cast<std::uint32_t>(entry + 1);
    }

private:
    std::vector<std::uint32_t> m_Slots;
};

// The shared table of the paths of the differences: the nodes on them, each
// copied once, the first time a path runs through it.
class PathTable {
public:
    explicit PathTable(const std::vector<Node>& nodes)
        : m_Nodes(nodes), m_Slot(nodes.size(), -1),
          m_Table(std::make_shared<std::vector<DiffPath::Node>>()) {}

    DiffPath PathOf(std::size_t n) {
        if (n == 0)
            return DiffPath(); // the report itself
        // Up to the first node already in the table (or the top), then down
        // again, adding each.
        m_Chain.clear();
        std::size_t at = n;
        for (; at != 0 && m_Slot[at] < 0; at = static_cast<std::size_t>(m_Nodes[at].parent))
            m_Chain.push_back(at);
        std::int32_t parent = at == 0 ? -1 : m_Slot[at];
        for (auto it = m_Chain.rbegin(); it != m_Chain.rend(); ++it) {
            const Node& node = m_Nodes[*it];
            m_Slot[*it] = static_cast<std::int32_t>(m_Table->size());
            m_Table->push_back(
                {parent, Jump(parent), Depth(parent) + 1, PathStep{node.type, node.descr}});
            parent = m_Slot[*it];
        }
        return DiffPath(m_Table, m_Slot[n]);
    }

private:
    // -1 stands for the report itself: depth 0, its own jump.
    std::int32_t Depth(std::int32_t entry) const {
        return entry < 0 ? 0 : (*m_Table)[static_cast<std::size_t>(entry)].depth;
    }
    std::int32_t JumpOf(std::int32_t entry) const {
        return entry < 0 ? -1 : (*m_Table)[static_cast<std::size_t>(entry)].jump;
    }
    // The jump of a new entry below `parent`: the parent's jump's jump when
    // the parent's two jumps span equal lengths, the parent otherwise.
    std::int32_t Jump(std::int32_t parent) const {
        const std::int32_t jump = JumpOf(parent);
        if (parent >= 0 && Depth(parent) - Depth(jump) == Depth(jump) - Depth(JumpOf(jump)))
            return JumpOf(jump);
        return parent;
    }

    const std::vector<Node>& m_Nodes;
    std::vector<std::int32_t> m_Slot; // by node: its index in the table, -1 when not in it
    std::shared_ptr<std::vector<DiffPath::Node>> m_Table;
    std::vector<std::size_t> m_Chain;
};

// One difference before its details are filled in.
struct Found {
    std::size_t node;
    DifferenceKind kind;
    const MessageCount* message;                 // the message kinds
    const Field* fields[2] = {nullptr, nullptr}; // FieldChanged: the field in each run, if there
    bool regression = false;                     // FieldChanged
};

const Field* FindField(const Fields& fields, std::string_view key) {
    for (const Field& field : fields)
        if (field.key == key)
            return &field;
    return nullptr;
}

// The text a message counts by: its format string if it has one.
const char* CountedText(const RunJournal& report, int idx, const LogItem& message) {
    const detail::FieldTable* table = LogItemAccess::FieldTableOf(report);
    if (table != nullptr) {
        for (const detail::StoredField field : table->Find(idx))
            if (field.key == kFormatFieldKey && field.value.GetKind() == FieldValue::Kind::TEXT)
                return field.value.GetText().data(); // a NUL follows it
    }
    return message.GetDescr().c_str();
}

class Matcher {
public:
    Matcher(const DiffOptions& options, std::size_t items) : m_Options(options) {
        m_Nodes.reserve(items + 1);
        m_Nodes.emplace_back(); // the report itself
        m_NodeIndex.Reserve(items);
        m_MessageIndex.Reserve(items); // every item might be a message
    }

    void Add(const RunJournal& report, int run) {
        const Timeline times(report);
        const int count = report.GetItemCount();
        Node& top = m_Nodes[0];
        if (!top.present[kBase] && !top.present[kNew])
            top.descr = report.GetItem(kRoot).GetDescr().c_str();
        Merge(0, run, report.GetItem(kRoot).GetStatus(), times, kRoot);
        // The node of each item: its own, or for a message its object's.
        std::vector<std::int32_t> nodeOf(static_cast<std::size_t>(count));
        for (int idx = 0; idx < count; ++idx) {
            const LogItem& item = report.GetItem(idx);
            const int parent = LogItemAccess::ParentIdx(item);
            const std::int32_t parentNode =
                parent < 0 ? 0 : nodeOf[static_cast<std::size_t>(parent)];
            const char* descr = item.GetDescr().c_str();
            if (item.GetType() == LogItem::MESSAGE) {
                nodeOf[static_cast<std::size_t>(idx)] = parentNode;
                if (item.GetStatus() == LogItem::FATAL || item.GetStatus() == LogItem::WARNING)
                    CountMessage(parentNode, item.GetStatus(), CountedText(report, idx, item), run);
                continue;
            }
            const std::uint32_t hash =
                SubItemKeyTable::Hash(parentNode, item.GetType(), SubItemKeyTable::TextHash(descr));
            std::int64_t found = m_NodeIndex.Find(hash, [&](std::size_t n) {
                const Node& node = m_Nodes[n];
                return node.hash == hash && node.parent == parentNode &&
                       node.type == item.GetType() &&
                       SubItemKeyTable::EqualIgnoringCase(node.descr, descr);
            });
            if (found < 0) {
                Node node;
                node.parent = parentNode;
                node.type = item.GetType();
                node.hash = hash;
                node.descr = descr;
                m_NodeIndex.Put(found, m_Nodes.size());
                found = static_cast<std::int64_t>(m_Nodes.size());
                m_Nodes.push_back(node);
            }
            nodeOf[static_cast<std::size_t>(idx)] = static_cast<std::int32_t>(found);
            Merge(static_cast<std::size_t>(found), run, item.GetStatus(), times, idx);
        }
        GatherFields(report, run, nodeOf);
    }

    std::vector<RunDifference> Differences() const {
        // What differs, found node by node and message by message, sorted as
        // small entries; the differences with their paths are built last.
        std::vector<Found> found;
        for (std::size_t n = 0; n < m_Nodes.size(); ++n) {
            const Node& node = m_Nodes[n];
            if (node.present[kBase] != node.present[kNew]) {
                found.push_back({n,
                                 node.present[kNew] ? DifferenceKind::ObjectAdded
                                                    : DifferenceKind::ObjectRemoved,
                                 nullptr});
                continue;
            }
            if (node.status[kBase] != node.status[kNew])
                found.push_back({n, DifferenceKind::StatusChanged, nullptr});
            if (m_Options.slower_percent >= 0 &&
                std::max(node.duration[kBase], node.duration[kNew]) >= m_Options.min_duration_ns) {
                const double factor = 1.0 + m_Options.slower_percent / 100.0;
                const double base = static_cast<double>(node.duration[kBase]);
                const double now = static_cast<double>(node.duration[kNew]);
                if (now > base * factor)
                    found.push_back({n, DifferenceKind::Slower, nullptr});
                else if (base > now * factor)
                    found.push_back({n, DifferenceKind::Faster, nullptr});
            }
        }
        CompareFields(found);
        for (const MessageCount& m : m_Messages) {
            if (m.count[kBase] == m.count[kNew])
                continue;
            const bool more = m.count[kNew] > m.count[kBase];
            const bool fatal = m.status == LogItem::FATAL;
            found.push_back(
                {static_cast<std::size_t>(m.node),
                 more ? (fatal ? DifferenceKind::NewFatal : DifferenceKind::NewWarning)
                      : (fatal ? DifferenceKind::ResolvedFatal : DifferenceKind::ResolvedWarning),
                 &m});
        }
        if (found.empty())
            return {};
        const std::vector<std::size_t> rank = Ranks();
        std::sort(found.begin(), found.end(), [&rank](const Found& a, const Found& b) {
            if (a.node != b.node)
                return rank[a.node] < rank[b.node];
            if (a.kind != b.kind)
                return a.kind < b.kind;
            if (a.kind == DifferenceKind::FieldChanged)
                return KeyOf(a) < KeyOf(b);
            return a.message != nullptr && std::strcmp(a.message->text, b.message->text) < 0;
        });
        PathTable paths(m_Nodes);
        std::vector<RunDifference> result(found.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            result[i].path = paths.PathOf(found[i].node);
            Fill(result[i], found[i]);
        }
        return result;
    }

private:
    static const std::string& KeyOf(const Found& f) {
        return (f.fields[kNew] != nullptr ? f.fields[kNew] : f.fields[kBase])->key;
    }

    // The fields of the objects' items (not the messages'), by node: where
    // several items of a run share a node, the later item's value of a key
    // wins.
    void GatherFields(const RunJournal& report, int run, const std::vector<std::int32_t>& nodeOf) {
        const detail::FieldTable* table = LogItemAccess::FieldTableOf(report);
        if (table == nullptr)
            return;
        // By index: a later item's value wins.
        table->ForEach([&](std::int32_t idx, const detail::FieldRange& fields) {
            if (idx != kRoot && report.GetItem(idx).GetType() == LogItem::MESSAGE)
                return;
            Fields& merged =
                m_NodeFields[run][idx == kRoot ? 0 : nodeOf[static_cast<std::size_t>(idx)]];
            for (const detail::StoredField stored : fields) {
                if (Field* known = const_cast<Field*>(FindField(merged, stored.key)))
                    known->value = stored.value.ToValue();
                else
                    merged.push_back(stored.ToField());
            }
        });
    }

    // A FieldChanged for each key whose value differs between the runs of an
    // object found in both, within its threshold if it has one.
    void CompareFields(std::vector<Found>& found) const {
        const Fields none;
        for (int run : {kNew, kBase}) {
            for (const auto& [node, fields] : m_NodeFields[run]) {
                const Node& n = m_Nodes[static_cast<std::size_t>(node)];
                if (!n.present[kBase] || !n.present[kNew])
                    continue;
                const auto other = m_NodeFields[1 - run].find(node);
                const Fields& theirs = other == m_NodeFields[1 - run].end() ? none : other->second;
                for (const Field& field : fields) {
                    const Field* match = FindField(theirs, field.key);
                    if (run == kBase && match != nullptr)
                        continue; // seen from the new run's side
                    if (match != nullptr && match->value == field.value)
                        continue;
                    Found f{static_cast<std::size_t>(node), DifferenceKind::FieldChanged, nullptr};
                    f.fields[run] = &field;
                    f.fields[1 - run] = match;
                    if (!Beyond(f))
                        continue;
                    found.push_back(f);
                }
            }
        }
    }

    // Whether a changed field is reported, and marks it a regression when it
    // moved beyond its threshold.
    bool Beyond(Found& f) const {
        const Field* base = f.fields[kBase];
        const Field* now = f.fields[kNew];
        const std::string& key = KeyOf(f);
        const auto threshold =
            std::find_if(m_Options.field_thresholds.begin(), m_Options.field_thresholds.end(),
                         [&key](const FieldThreshold& t) { return t.key == key; });
        double was = 0, is = 0;
        if (threshold == m_Options.field_thresholds.end() || base == nullptr || now == nullptr ||
            !base->value.GetNumber(was) || !now->value.GetNumber(is))
            return true; // no threshold applies: any change is reported
        const double change = was != 0  ? (is - was) * 100.0 / std::fabs(was)
                              : is == 0 ? 0.0
                                        : std::copysign(HUGE_VAL, is);
        const bool beyond = threshold->direction > 0   ? change > threshold->percent
                            : threshold->direction < 0 ? change < -threshold->percent
                                                       : std::fabs(change) > threshold->percent;
        f.regression = beyond;
        return beyond;
    }

    void Merge(std::size_t n, int run, LogItem::Status status, const Timeline& times, int idx) {
        Node& node = m_Nodes[n];
        const ItemTimes span = times.Closed(idx);
        if (!node.present[run] || status > node.status[run])
            node.status[run] = status;
        node.present[run] = true;
        node.duration[run] = AddNs(
            node.duration[run], std::max<std::int64_t>(ElapsedNs(span.begin_ns, span.end_ns), 0));
    }

    void CountMessage(std::int32_t node, LogItem::Status status, const char* text, int run) {
        const std::uint32_t hash =
            SubItemKeyTable::Hash(node, status, SubItemKeyTable::TextHash(text));
        std::int64_t found = m_MessageIndex.Find(hash, [&](std::size_t e) {
            const MessageCount& m = m_Messages[e];
            return m.hash == hash && m.node == node && m.status == status &&
                   SubItemKeyTable::EqualIgnoringCase(m.text, text);
        });
        if (found < 0) {
            m_MessageIndex.Put(found, m_Messages.size());
            found = static_cast<std::int64_t>(m_Messages.size());
            m_Messages.push_back(MessageCount{node, status, hash, text});
        }
        ++m_Messages[static_cast<std::size_t>(found)].count[run];
    }

    // Each node's place in a depth-first walk with siblings ordered by
    // case-folded description, then type: sorting by it orders by path.
    std::vector<std::size_t> Ranks() const {
        std::vector<std::int32_t> order(m_Nodes.size() - 1);
        for (std::size_t n = 1; n < m_Nodes.size(); ++n)
            order[n - 1] = static_cast<std::int32_t>(n);
        std::sort(order.begin(), order.end(), [this](std::int32_t a, std::int32_t b) {
            const Node& x = m_Nodes[static_cast<std::size_t>(a)];
            const Node& y = m_Nodes[static_cast<std::size_t>(b)];
            if (x.parent != y.parent)
                return x.parent < y.parent;
            const int c = CompareIgnoringCase(x.descr, y.descr);
            if (c != 0)
                return c < 0;
            return x.type < y.type;
        });
        // Sibling runs by parent, then a walk with an explicit stack.
        std::vector<std::size_t> firstChild(m_Nodes.size() + 1, order.size());
        for (std::size_t i = order.size(); i-- > 0;)
            firstChild[static_cast<std::size_t>(
                m_Nodes[static_cast<std::size_t>(order[i])].parent)] = i;
        std::vector<std::size_t> rank(m_Nodes.size());
        std::size_t next = 0;
        std::vector<std::size_t> stack{0}; // nodes whose children are still to be walked
        std::vector<std::size_t> cursor{firstChild[0]};
        rank[0] = next++;
        while (!stack.empty()) {
            std::size_t& at = cursor.back();
            if (at < order.size() &&
                static_cast<std::size_t>(m_Nodes[static_cast<std::size_t>(order[at])].parent) ==
                    stack.back()) {
                const std::size_t child = static_cast<std::size_t>(order[at++]);
                rank[child] = next++;
                stack.push_back(child);
                cursor.push_back(firstChild[child]);
            } else {
                stack.pop_back();
                cursor.pop_back();
            }
        }
        return rank;
    }

    void Fill(RunDifference& d, const Found& f) const {
        const Node& node = m_Nodes[f.node];
        d.kind = f.kind;
        switch (f.kind) {
        case DifferenceKind::StatusChanged:
            d.base_status = node.status[kBase];
            d.new_status = node.status[kNew];
            d.regression = node.status[kNew] > node.status[kBase];
            break;
        case DifferenceKind::Slower:
        case DifferenceKind::Faster:
            d.base_ns = node.duration[kBase];
            d.new_ns = node.duration[kNew];
            d.regression = f.kind == DifferenceKind::Slower;
            break;
        case DifferenceKind::NewFatal:
        case DifferenceKind::NewWarning:
        case DifferenceKind::ResolvedFatal:
        case DifferenceKind::ResolvedWarning: {
            const MessageCount& m = *f.message;
            const bool more = m.count[kNew] > m.count[kBase];
            d.message = m.text; // up to its first zero byte
            d.count = more ? m.count[kNew] - m.count[kBase] : m.count[kBase] - m.count[kNew];
            d.regression = more;
            break;
        }
        case DifferenceKind::FieldChanged:
            d.field = KeyOf(f);
            d.regression = f.regression;
            if (f.fields[kBase] != nullptr) {
                d.base_value = f.fields[kBase]->value;
                d.has_base_value = true;
            }
            if (f.fields[kNew] != nullptr) {
                d.new_value = f.fields[kNew]->value;
                d.has_new_value = true;
            }
            break;
        case DifferenceKind::ObjectAdded:
        case DifferenceKind::ObjectRemoved:
            break;
        }
    }

    const DiffOptions& m_Options;
    std::vector<Node> m_Nodes;
    IndexTable m_NodeIndex;
    std::vector<MessageCount> m_Messages;
    IndexTable m_MessageIndex;
    std::unordered_map<std::int32_t, Fields> m_NodeFields[2]; // by node, per run
};

} // namespace

std::vector<RunDifference> DiffRuns(const RunJournal& base, const RunJournal& now,
                                    const DiffOptions& options) {
    const ReportLock lock(&base, now);
    Matcher matcher(options, static_cast<std::size_t>(base.GetItemCount()) +
                                 static_cast<std::size_t>(now.GetItemCount()));
    // The new run first, so that paths are spelt as it spells them.
    matcher.Add(now, kNew);
    matcher.Add(base, kBase);
    return matcher.Differences();
}

const PathStep& DiffPath::operator[](std::size_t i) const {
    // The ancestor at depth i + 1, through the jumps where they do not
    // overshoot it.
    const std::int32_t depth = static_cast<std::int32_t>(i) + 1;
    std::int32_t at = m_Node;
    while (Step(at).depth > depth) {
        const std::int32_t jump = Step(at).jump;
        at = jump >= 0 && Step(jump).depth >= depth ? jump : Step(at).parent;
    }
    return Step(at).step;
}

std::vector<PathStep> DiffPath::Steps() const {
    std::vector<PathStep> steps(size());
    for (std::int32_t at = m_Node; at >= 0; at = Step(at).parent)
        steps[static_cast<std::size_t>(Step(at).depth - 1)] = Step(at).step;
    return steps;
}

bool DiffPath::operator==(const DiffPath& other) const {
    if (empty() || other.empty())
        return empty() && other.empty();
    // Within one table a node stands for one path.
    if (m_Table == other.m_Table)
        return m_Node == other.m_Node;
    if (size() != other.size())
        return false;
    for (std::int32_t a = m_Node, b = other.m_Node; a >= 0;
         a = Step(a).parent, b = other.Step(b).parent) {
        const PathStep& x = Step(a).step;
        const PathStep& y = other.Step(b).step;
        if (x.type != y.type || x.descr != y.descr)
            return false;
    }
    return true;
}

bool HasRegression(const std::vector<RunDifference>& differences) {
    return std::any_of(differences.begin(), differences.end(),
                       [](const RunDifference& d) { return d.regression; });
}

const char* DifferenceKindName(DifferenceKind kind) {
    switch (kind) {
    case DifferenceKind::ObjectAdded:
        return "object_added";
    case DifferenceKind::ObjectRemoved:
        return "object_removed";
    case DifferenceKind::StatusChanged:
        return "status_changed";
    case DifferenceKind::NewFatal:
        return "new_fatal";
    case DifferenceKind::NewWarning:
        return "new_warning";
    case DifferenceKind::ResolvedFatal:
        return "resolved_fatal";
    case DifferenceKind::ResolvedWarning:
        return "resolved_warning";
    case DifferenceKind::Slower:
        return "slower";
    case DifferenceKind::Faster:
        return "faster";
    case DifferenceKind::FieldChanged:
        return "field_changed";
    }
    return "";
}

bool ParseFieldThreshold(const std::string& text, FieldThreshold& out) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string amount = text.substr(colon + 1);
    FieldThreshold threshold;
    threshold.key = text.substr(0, colon);
    if (!amount.empty() && (amount[0] == '+' || amount[0] == '-')) {
        threshold.direction = amount[0] == '+' ? 1 : -1;
        amount.erase(0, 1);
    }
    if (!amount.empty() && amount.back() == '%')
        amount.pop_back();
    if (amount.empty() || amount.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    threshold.percent = std::strtod(amount.c_str(), &end);
    if (end != amount.c_str() + amount.size() || !std::isfinite(threshold.percent))
        return false;
    out = std::move(threshold);
    return true;
}

} // namespace runjournal
