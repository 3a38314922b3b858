/*
 * Registers the subcommands and finds the one meant by a mistyped word. AddCommands calls the
 * functions of kCommands in turn, and that order is also the one in which ClosestCommand sees the
 * names, so it decides between equally close ones. ClosestCommand can only find commands that were
 * added to the application before.
 */
#include "tools/rj/Commands.h"

#include "tools/rj/CommandModel.h"

#include <algorithm>
#include <vector>

namespace {

using AddCommand = void (*)(CLI::App&);

// One line a subcommand, in the order --help lists them.
// clang-format off
const AddCommand kCommands[] = {
    AddTextCommand,
    AddTreeCommand,
    AddStatsCommand,
    AddCheckCommand,
    AddFollowCommand,
    AddLsCommand,
    AddHtmlCommand,
    AddJsonCommand,
    AddJUnitCommand,
    AddOtlpCommand,
    AddTraceCommand,
    AddImportCommand,
    AddDiffCommand,
#if defined(RJ_WITH_ARCHIVE)
    AddArchiveCommand,
#endif
    AddGeneratedDocsCommands,
};
// clang-format on

// The edits (insert, delete, replace, swap two neighbours) from a to b.
std::size_t Distance(const std::string& a, const std::string& b) {
    // d[i][j] is the number of edits from the first i letters of a to the first j letters of b.
    // The extra row and column stand for the empty beginning.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The three ways to get here: delete a letter of a, insert a letter of b, or go on
            // from both, which costs nothing when the letters are equal.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Two swapped neighbours count as one edit. From "tset" to "test", at i = 3 and j = 3,
            // this gives d[1][1] + 1 = 1 where the step above gives 2. The tests for i > 1 and j >
            // 1 keep the indices in range.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

} // namespace

void AddCommands(CLI::App& app) {
    for (const AddCommand add : kCommands)
        add(app);
}

std::string ClosestCommand(const CLI::App& app, const std::string& word) {
    std::string best;
    std::size_t bestDistance = word.size() < 4 ? 1 : 2; // at most this many slips
    for (const CLI::App* sub :
         app.get_subcommands([](const CLI::App* a) { return !a->get_group().empty(); })) {
        const std::string& name = sub->get_name();
        // A word that begins a name counts as no slip at all: "dif" finds "diff" with distance 0.
        // An empty word begins every name and so gives the first visible command.
        const std::size_t distance = name.rfind(word, 0) == 0 ? 0 : Distance(word, name);
        // The first candidate may use up the whole allowance; later ones must be strictly closer,
        // so the earlier command wins a tie. "chekc" has 5 letters and an allowance of 2, and
        // takes "check" at distance 1.
        if (distance <= bestDistance && (best.empty() || distance < bestDistance)) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}
