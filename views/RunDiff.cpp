// Matching two runs object by object, and what differs between them.
//
// Both runs go into one table of object paths: a node per distinct (parent
// node, type, case-folded description), found through a hash map keyed by
// those bytes. Each node keeps, per run, whether it occurs, its worst status
// and its total duration; a second map counts the FATAL and WARNING messages
// per (node, status, case-folded text) and run.
#include "views/RunDiff.h"

#include "report/LogItemAccess.h"
#include "views/Timeline.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace runjournal {

namespace {

// kRoot is the index under which the report itself is asked for, both from the journal and from
// its timeline.
const int kRoot = -1;
const int kBase = 0, kNew = 1;

// The description up to its first zero byte, ASCII letters lowered.
void AppendFolded(std::string& key, const std::string& descr) {
    for (const char c : descr) {
        if (c == '\0')
            break;
        key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
}

// The raw bytes give each number the same width whatever its value. Keys put their numbers first
// and the text last, so two different keys cannot come out as the same bytes although nothing
// separates the parts.
void AppendInt(std::string& key, std::int32_t value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    key.append(bytes, sizeof bytes);
}

// One object path and what each run did under it. The pointers lead into a journal and into a key
// of m_Index, so both must outlive the node. Keys of an unordered_map stay where they are when the
// map grows, which keeps the key pointer good.
struct Node {
    int parent = -1; // node index, -1 for the report's own node
    LogItem::Type type = LogItem::ROOT;
    const std::string* descr = nullptr; // as first met, the new run first
    std::size_t folded = 0;             // where its folded description starts in its key
    const std::string* key = nullptr;
    // These three pairs are indexed by kBase and kNew. Status and duration say something about a
    // run only where its present flag is set.
    bool present[2] = {false, false};
    LogItem::Status status[2] = {LogItem::INFO, LogItem::INFO};
    std::int64_t duration[2] = {0, 0};
};

// Equal messages under one node, counted per run: a text logged twice in the base run and three
// times in the new one ends with count {2, 3}.
struct MessageCount {
    int node;
    LogItem::Status status;
    const std::string* text; // as first met
    int count[2] = {0, 0};
};

// Add runs once for each run and fills the table, then Differences reads it. A second Add for the
// same run would add to its durations and counts. The journals must live until the differences are
// built, since nodes and message counts point at their descriptions.
class Matcher {
public:
    explicit Matcher(const DiffOptions& options) : m_Options(options) {
        m_Nodes.emplace_back(); // the report itself
    }

    void Add(const RunJournal& report, int run) {
        const Timeline times(report);
        const int count = report.GetItemCount();
        Node& top = m_Nodes[0];
        Merge(top, run, report.GetItem(kRoot).GetStatus(), times, kRoot);
        if (top.descr == nullptr)
            top.descr = &report.GetItem(kRoot).GetDescr();
        // The node of each item: its own, or for a message its object's.
        std::vector<std::int32_t> nodeOf(static_cast<std::size_t>(count));
        // An item makes at most one node, so this is room enough for all of them. It may move the
        // nodes, so top must not be used from here on.
        m_Nodes.reserve(m_Nodes.size() + static_cast<std::size_t>(count));
        std::string key;
        for (int idx = 0; idx < count; ++idx) {
            const LogItem& item = report.GetItem(idx);
            const int parent = LogItemAccess::ParentIdx(item);
            // Relies on a parent coming before its children, since its entry in nodeOf must be
            // filled by now. A message as parent passes on the node of its object.
            const int parentNode = parent < 0 ? 0 : nodeOf[static_cast<std::size_t>(parent)];
            key.clear();
            // The parent goes in as a node, not as an item index: an object may sit at different
            // indices in the two runs, but its path leads to the same node and so to the same key.
            AppendInt(key, parentNode);
            AppendInt(key, item.GetType());
            if (item.GetType() == LogItem::MESSAGE) {
                // A message makes no node and merges no status or duration. Its key already holds
                // the node and the type, and CountMessage appends the rest.
                nodeOf[static_cast<std::size_t>(idx)] = parentNode;
                if (item.GetStatus() == LogItem::FATAL || item.GetStatus() == LogItem::WARNING)
                    CountMessage(key, parentNode, item, run);
                continue;
            }
            const std::size_t folded = key.size();
            AppendFolded(key, item.GetDescr());
            auto found = m_Index.find(key);
            if (found == m_Index.end()) {
                // The size before the push_back is the index the new node will get. A parent's
                // node therefore has a lower index than those of its children.
                found = m_Index.emplace(key, static_cast<int>(m_Nodes.size())).first;
                Node node;
                node.parent = parentNode;
                node.type = item.GetType();
                node.descr = &item.GetDescr();
                node.folded = folded;
                node.key = &found->first;
                m_Nodes.push_back(node);
            }
            nodeOf[static_cast<std::size_t>(idx)] = found->second;
            // Siblings of the same type and description reach the same node, within one run too,
            // and are compared as one object.
            Merge(m_Nodes[static_cast<std::size_t>(found->second)], run, item.GetStatus(), times,
                  idx);
        }
    }

    // Collects differences from the nodes and then from the message counts, each with the rank of
    // its node, and sorts them at the end. One node can give several, say a changed status, a
    // longer duration and two new warnings.
    std::vector<RunDifference> Differences() const {
        std::vector<std::pair<std::size_t, RunDifference>> found; // by node rank
        const std::vector<std::size_t> rank = Ranks();
        for (std::size_t n = 0; n < m_Nodes.size(); ++n) {
            const Node& node = m_Nodes[n];
            // With nothing to compare against, status and duration are skipped. The objects below
            // it get entries of their own, and its messages are still handled by the second loop.
            if (node.present[kBase] != node.present[kNew]) {
                RunDifference d = Make(n, node.present[kNew] ? DifferenceKind::ObjectAdded
                                                             : DifferenceKind::ObjectRemoved);
                found.emplace_back(rank[n], std::move(d));
                continue;
            }
            if (node.status[kBase] != node.status[kNew]) {
                RunDifference d = Make(n, DifferenceKind::StatusChanged);
                d.base_status = node.status[kBase];
                d.new_status = node.status[kNew];
                // Relies on status values growing with severity, as Merge does.
                d.regression = node.status[kNew] > node.status[kBase];
                found.emplace_back(rank[n], std::move(d));
            }
            // A negative slower_percent turns this check off. Only the longer of the two durations
            // must reach min_duration_ns, so an object that grew from almost nothing is still
            // noticed.
            if (m_Options.slower_percent >= 0 &&
                std::max(node.duration[kBase], node.duration[kNew]) >= m_Options.min_duration_ns) {
                // With slower_percent 20 the factor is 1.2. From 100 ns, 121 is Slower because 121
                // > 120, and 83 is Faster because 100 > 99.6, while 84 is no difference because 84
                // * 1.2 is 100.8.
                const double factor = 1.0 + m_Options.slower_percent / 100.0;
                const double base = static_cast<double>(node.duration[kBase]);
                const double now = static_cast<double>(node.duration[kNew]);
                if (now > base * factor || base > now * factor) {
                    RunDifference d =
                        Make(n, now > base ? DifferenceKind::Slower : DifferenceKind::Faster);
                    d.base_ns = node.duration[kBase];
                    d.new_ns = node.duration[kNew];
                    d.regression = now > base;
                    found.emplace_back(rank[n], std::move(d));
                }
            }
        }
        for (const auto& entry : m_Messages) {
            const MessageCount& m = entry.second;
            // Only the counts matter, not the order of the messages. One FATAL in the base run and
            // three in the new one give NewFatal with count 2; the reverse gives ResolvedFatal
            // with count 2.
            if (m.count[kBase] == m.count[kNew])
                continue;
            const bool more = m.count[kNew] > m.count[kBase];
            const bool fatal = m.status == LogItem::FATAL;
            RunDifference d = Make(
                static_cast<std::size_t>(m.node),
                more ? (fatal ? DifferenceKind::NewFatal : DifferenceKind::NewWarning)
                     : (fatal ? DifferenceKind::ResolvedFatal : DifferenceKind::ResolvedWarning));
            d.message = m.text->c_str(); // up to its first zero byte
            d.count = more ? m.count[kNew] - m.count[kBase] : m.count[kBase] - m.count[kNew];
            d.regression = more;
            found.emplace_back(rank[static_cast<std::size_t>(m.node)], std::move(d));
        }
        // The message map yields its entries in no fixed order, so the sort has to settle all
        // ties. Entries with the same rank and kind are messages of one node and status, and their
        // texts differ.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first < b.first;
            if (a.second.kind != b.second.kind)
                return a.second.kind < b.second.kind;
            return a.second.message < b.second.message;
        });
        std::vector<RunDifference> result;
        result.reserve(found.size());
        for (auto& entry : found)
            result.push_back(std::move(entry.second));
        return result;
    }

private:
    // Adds one occurrence to the node: the highest status wins and durations add up, so spans of 5
    // and 3 ns give 8. The first occurrence sets the status whatever the initial value is. A span
    // that ends before it begins counts as zero.
    void Merge(Node& node, int run, LogItem::Status status, const Timeline& times, int idx) {
        const ItemTimes span = times.Closed(idx);
        if (!node.present[run] || status > node.status[run])
            node.status[run] = status;
        node.present[run] = true;
        node.duration[run] += std::max<std::int64_t>(span.end_ns - span.begin_ns, 0);
    }

    void CountMessage(std::string& key, int node, const LogItem& item, int run) {
        AppendInt(key, item.GetStatus());
        AppendFolded(key, item.GetDescr());
        auto found = m_Messages.find(key);
        if (found == m_Messages.end())
            found = m_Messages.emplace(key, MessageCount{node, item.GetStatus(), &item.GetDescr()})
                        .first;
        ++found->second.count[run];
    }

    std::string_view Folded(const Node& node) const {
        if (node.key == nullptr)
            return {};
        return std::string_view(*node.key).substr(node.folded);
    }

    // Each node's place in a depth-first walk with siblings ordered by
    // case-folded description, then type: sorting by it orders by path.
    std::vector<std::size_t> Ranks() const {
        // Node 0 is left out: it has no siblings and takes rank 0 in the walk below.
        std::vector<int> order(m_Nodes.size() - 1);
        for (std::size_t n = 1; n < m_Nodes.size(); ++n)
            order[n - 1] = static_cast<int>(n);
        std::sort(order.begin(), order.end(), [this](int a, int b) {
            const Node& x = m_Nodes[static_cast<std::size_t>(a)];
            const Node& y = m_Nodes[static_cast<std::size_t>(b)];
            if (x.parent != y.parent)
                return x.parent < y.parent;
            const int c = Folded(x).compare(Folded(y));
            if (c != 0)
                return c < 0;
            return x.type < y.type;
        });
        // Sibling runs by parent, then a walk with an explicit stack.
        std::vector<std::size_t> firstChild(m_Nodes.size() + 1, order.size());
        // Going backwards, the first position of a parent's run is written last and stays; a node
        // without children keeps order.size(). Take nodes 1 "b" and 2 "a" under the report and
        // node 3 under node 1: order is 2, 1, 3, firstChild for nodes 0 to 3 is 0, 2, 3, 3, and
        // their ranks become 0, 2, 1, 3.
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
            // Children of one parent lie side by side in order, so a different parent at the
            // cursor means that this node is done.
            if (at < order.size() &&
                static_cast<std::size_t>(m_Nodes[static_cast<std::size_t>(order[at])].parent) ==
                    stack.back()) {
                // The cursor moves on before the push_back below, which may move the storage that
                // at refers to.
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

    // Climbs from the node to the report and then reverses, so the path runs from the outermost
    // object inwards. For the report itself it stays empty.
    RunDifference Make(std::size_t n, DifferenceKind kind) const {
        RunDifference d;
        d.kind = kind;
        for (std::size_t at = n; at != 0; at = static_cast<std::size_t>(m_Nodes[at].parent))
            d.path.push_back({m_Nodes[at].type, m_Nodes[at].descr->c_str()});
        std::reverse(d.path.begin(), d.path.end());
        return d;
    }

    // Held by reference, so the options must outlive the Matcher.
    const DiffOptions& m_Options;
    std::vector<Node> m_Nodes;
    std::unordered_map<std::string, int> m_Index;
    std::unordered_map<std::string, MessageCount> m_Messages;
};

} // namespace

std::vector<RunDifference> DiffRuns(const RunJournal& base, const RunJournal& now,
                                    const DiffOptions& options) {
    Matcher matcher(options);
    // The new run first, so that paths are spelt as it spells them.
    matcher.Add(now, kNew);
    matcher.Add(base, kBase);
    return matcher.Differences();
}

bool HasRegression(const std::vector<RunDifference>& differences) {
    return std::any_of(differences.begin(), differences.end(),
                       [](const RunDifference& d) { return d.regression; });
}

const char* DifferenceKindName(DifferenceKind kind) {
    // Without a default case, compilers can warn about an enumerator that is left out. A value
    // that matches none gives the empty string.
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
    }
    return "";
}

} // namespace runjournal
