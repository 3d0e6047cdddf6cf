/*
 * Matches a parsed pattern against an input by plain backtracking, one tree node at a time. Each
 * node is handed a continuation that stands for the rest of the pattern; it returns false to make
 * the node try its next choice, and the first true ends the search. Captures travel as values in a
 * Caps vector, so an abandoned path leaves nothing to undo. ReferenceSearch tries the start
 * positions from left to right and turns the captures of the first success into a TPatternMatch.
 */
#include "pattern_reference.h"

#include <functional>
#include <vector>

namespace {

using Caps = std::vector<long>; // whole match, then each group's two; -1: unset
using Cont = std::function<bool(size_t pos, const Caps& caps)>;

// The groups inside a node, by number.
void GroupsIn(const TPatternNode& node, std::vector<int>& groups)
{
    if (node.Kind == TPatternNodeKind::Group) groups.push_back(node.Group);
    for (const auto& child : node.Children) GroupsIn(*child, groups);
}

// Thrown from any depth of nested continuations to abandon the whole search at once; a plain false
// would only read as a failed branch and start more backtracking.
struct TGiveUp {};

class TReference {
public:
    explicit TReference(std::string_view input) : in_(input) {}

    // The continuations capture by reference, which holds because each runs while the frame that
    // made it is still on the stack; storing k for later would leave it dangling.
    bool Match(const TPatternNode& node, size_t pos, const Caps& caps, const Cont& k) const
    {
        if (++steps_ > kMaxSteps) throw TGiveUp{};
        switch (node.Kind) {
        case TPatternNodeKind::Empty: return k(pos, caps);
        case TPatternNodeKind::Bytes:
            return pos < in_.size() && node.Set.Has(static_cast<uint8_t>(in_[pos])) && k(pos + 1, caps);
        case TPatternNodeKind::Start: return pos == 0 && k(pos, caps);
        case TPatternNodeKind::End: return pos == in_.size() && k(pos, caps);
        case TPatternNodeKind::Concat: return Sequence(node, 0, pos, caps, k);
        case TPatternNodeKind::Alternate:
            // The order of the children is the priority: a later one is tried only when an earlier
            // one, together with all that follows the alternation, has failed.
            for (const auto& child : node.Children)
                if (Match(*child, pos, caps, k)) return true;
            return false;
        case TPatternNodeKind::Group:
            return Match(*node.Children[0], pos, caps, [&](size_t end, const Caps& inner) {
                // The span is written only once the body has matched, into a copy, so other paths
                // keep their own captures. Group 2 uses slots 4 and 5.
                Caps c = inner;
                c[2 * static_cast<size_t>(node.Group)] = static_cast<long>(pos);
                c[2 * static_cast<size_t>(node.Group) + 1] = static_cast<long>(end);
                return k(end, c);
            });
        case TPatternNodeKind::Repeat: return Repeat(node, node.Min, node.Max, pos, caps, k);
        }
        return false;
    }

private:
    bool Sequence(const TPatternNode& node, size_t i, size_t pos, const Caps& caps, const Cont& k) const
    {
        if (i == node.Children.size()) return k(pos, caps);
        return Match(*node.Children[i], pos, caps,
                     [&](size_t next, const Caps& c) { return Sequence(node, i + 1, next, c, k); });
    }

    // RepeatMatcher(m, min, max, greedy, x, c, parenIndex, parenCount).
    bool Repeat(const TPatternNode& node, int min, int max, size_t pos, const Caps& caps, const Cont& k) const
    {
        if (max == 0) return k(pos, caps);
        const Cont d = [&, min, max, pos](size_t end, const Caps& c) {
            // With (a*)* on "b", the first pass ends where it began and is refused here, so Repeat
            // falls back to k with the old captures and group 1 stays unset.
            if (min == 0 && end == pos) return false;
            // A max of -1 means no limit and stays -1. For {2,3} the pairs run (2,3), (1,2),
            // (0,1), (0,0), and the last goes straight to k.
            return Repeat(node, min == 0 ? 0 : min - 1, max < 0 ? -1 : max - 1, end, c, k);
        };
        // Each pass forgets what the groups of its atom captured (found
        // from the tree itself, not from the parser's count of them).
        Caps reset = caps;
        std::vector<int> groups;
        GroupsIn(*node.Children[0], groups);
        for (int g : groups) reset[2 * static_cast<size_t>(g)] = reset[2 * static_cast<size_t>(g) + 1] = -1;
        if (min != 0) return Match(*node.Children[0], pos, reset, d);
        if (!node.Greedy) return k(pos, caps) || Match(*node.Children[0], pos, reset, d);
        return Match(*node.Children[0], pos, reset, d) || k(pos, caps);
    }

    static constexpr long kMaxSteps = 200000;
    std::string_view in_;
    mutable long steps_ = 0;
};

} // namespace

std::optional<bool> ReferenceSearch(const TPatternTree& tree, std::string_view input, TPatternMatch& match)
{
    TReference reference(input);
    // The start equal to the input's size is included, since a pattern may match the empty text at
    // the end.
    for (size_t start = 0; start <= input.size(); ++start) {
        Caps found;
        bool ok = false;
        try {
            const Caps none(2 * (static_cast<size_t>(tree.Groups) + 1), -1);
            ok = reference.Match(*tree.Root, start, none, [&](size_t end, const Caps& c) {
                found = c;
                found[0] = static_cast<long>(start);
                found[1] = static_cast<long>(end);
                return true;
            });
        } catch (const TGiveUp&) {
            return std::nullopt;
        }
        if (!ok) continue;
        match.Begin = static_cast<size_t>(found[0]);
        match.End = static_cast<size_t>(found[1]);
        match.Groups.assign(static_cast<size_t>(tree.Groups), TPatternSpan());
        for (size_t n = 1; n <= match.Groups.size(); ++n) {
            TPatternSpan& group = match.Groups[n - 1];
            group.Matched = found[2 * n] >= 0;
            if (!group.Matched) continue;
            group.Begin = static_cast<size_t>(found[2 * n]);
            group.End = static_cast<size_t>(found[2 * n + 1]);
        }
        return true;
    }
    return false;
}
