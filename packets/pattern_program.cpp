/*
 * Turns a pattern tree into a flat program in passes that must keep their order. TCompiler first
 * writes the instructions, patching forward targets once they are known; ResolveJumps then fills
 * in Next and leads targets past jumps. The start hints and the precomputed closures both walk the
 * program through Next, so they come after that. The closures are optional: when they would grow
 * too large they are dropped as a whole and the program stays usable without them. A separate dump
 * writes a finished program as text.
 */
#include "pattern_program.h"

#include <algorithm>
#include <string>

namespace {

class TCompiler {
public:
    explicit TCompiler(TPatternProgram& program) : program_(program) {}

    void Emit(const TPatternNode& node)
    {
        switch (node.Kind) {
        case TPatternNodeKind::Empty: break;
        case TPatternNodeKind::Bytes: EmitBytes(node.Set); break;
        case TPatternNodeKind::Start: Add(TPatternOp::Start); break;
        case TPatternNodeKind::End: Add(TPatternOp::End); break;
        case TPatternNodeKind::Concat:
            for (const auto& child : node.Children) Emit(*child);
            break;
        case TPatternNodeKind::Alternate: EmitAlternate(node); break;
        case TPatternNodeKind::Group:
            Add(TPatternOp::Save, 2 * static_cast<uint32_t>(node.Group));
            Emit(*node.Children[0]);
            Add(TPatternOp::Save, 2 * static_cast<uint32_t>(node.Group) + 1);
            break;
        case TPatternNodeKind::Repeat: EmitRepeat(node); break;
        }
    }

    // Returns the index of the new instruction, not a reference, because Code may reallocate as it
    // grows; callers use the index to patch targets later.
    uint32_t Add(TPatternOp op, uint32_t x = 0, uint32_t y = 0)
    {
        TPatternInstr instr;
        instr.Op = op;
        instr.X = x;
        instr.Y = y;
        program_.Code.push_back(instr);
        return Here() - 1;
    }

    uint32_t Here() const { return static_cast<uint32_t>(program_.Code.size()); }

private:
    void EmitBytes(const TByteSet& set)
    {
        // A set of one byte needs no class. Other sets, the empty one included, go into Classes,
        // where equal sets share one entry.
        if (set.Count() == 1) {
            const uint32_t at = Add(TPatternOp::Byte);
            program_.Code[at].Byte = set.First();
            return;
        }
        auto& classes = program_.Classes;
        auto found = std::find(classes.begin(), classes.end(), set);
        if (found == classes.end()) found = classes.insert(classes.end(), set);
        Add(TPatternOp::Class, static_cast<uint32_t>(found - classes.begin()));
    }

    void EmitAlternate(const TPatternNode& node)
    {
        // Each alternative but the last gets a split before it and a jump after it, so earlier
        // ones have priority. For a|b|c starting at 1: split 2, 4; a; jump 8; split 5, 7; b; jump
        // 8; c; and 8 is what follows.
        std::vector<uint32_t> jumps;
        for (size_t i = 0; i + 1 < node.Children.size(); ++i) {
            const uint32_t split = Add(TPatternOp::Split);
            program_.Code[split].X = Here();
            Emit(*node.Children[i]);
            jumps.push_back(Add(TPatternOp::Jump));
            program_.Code[split].Y = Here();
        }
        Emit(*node.Children.back());
        // The end is known only now, after the last alternative has been written.
        for (uint32_t jump : jumps) program_.Code[jump].X = Here();
    }

    // One pass of a repetition: it first forgets what the groups inside
    // captured in the pass before.
    void EmitPass(const TPatternNode& node)
    {
        // Two slots belong to each group: with FirstGroup 1 and GroupCount 2 this is Clear 2, 4,
        // which forgets slots 2 to 5.
        if (node.GroupCount > 0)
            Add(TPatternOp::Clear, 2 * static_cast<uint32_t>(node.FirstGroup),
                2 * static_cast<uint32_t>(node.GroupCount));
        Emit(*node.Children[0]);
    }

    // One pass beyond the minimum: guarded when the body can match nothing.
    void EmitOptionalPass(const TPatternNode& node)
    {
        // A body that must consume a byte cannot loop without progress, so it needs no guard and
        // adds no depth.
        if (!node.Children[0]->Nullable) {
            EmitPass(node);
            return;
        }
        ++depth_;
        // Keeps the deepest nesting seen, not the current one; PrecomputeClosures sizes its table
        // of states by it.
        program_.Depth = std::max(program_.Depth, depth_);
        Add(TPatternOp::Enter, depth_);
        EmitPass(node);
        Add(TPatternOp::Check, depth_);
        --depth_;
    }

    void SetSplit(uint32_t split, uint32_t more, uint32_t done, bool greedy)
    {
        // X is the way tried first, so a greedy repetition puts another pass there and a lazy one
        // puts the exit there.
        program_.Code[split].X = greedy ? more : done;
        program_.Code[split].Y = greedy ? done : more;
    }

    void EmitRepeat(const TPatternNode& node)
    {
        // The minimum passes are written out without a split or a guard, since they may not be
        // skipped and may match nothing.
        for (int i = 0; i < node.Min; ++i) EmitPass(node);
        // A negative Max means no upper limit. For a* starting at 1 this gives split 2, 4; a; jump
        // 1; with 4 as the exit.
        if (node.Max < 0) {
            const uint32_t loop = Add(TPatternOp::Split);
            EmitOptionalPass(node);
            Add(TPatternOp::Jump, loop);
            SetSplit(loop, loop + 1, Here(), node.Greedy);
            return;
        }
        std::vector<uint32_t> splits;
        for (int i = node.Min; i < node.Max; ++i) {
            splits.push_back(Add(TPatternOp::Split));
            EmitOptionalPass(node);
        }
        // All optional passes share one exit, so stopping at any of them skips the rest. For
        // a{2,4} starting at 1, the splits at 3 and 5 both leave to 7.
        for (uint32_t split : splits) SetSplit(split, split + 1, Here(), node.Greedy);
    }

    TPatternProgram& program_;
    // The number of guarded passes around the code being written; it rises and falls with
    // EmitOptionalPass.
    uint32_t depth_ = 0;
};

// Walks every way from the first instruction up to the first instruction
// that consumes a byte or matches, without consuming; passing Start only
// when passStart.
template <class Visit>
void WalkStart(const TPatternProgram& program, bool passStart, Visit visit)
{
    // Marking visited instructions is what ends the walk when a repetition leads back to its own
    // split.
    std::vector<bool> seen(program.Code.size(), false);
    std::vector<uint32_t> pending{0};
    while (!pending.empty()) {
        const uint32_t pc = pending.back();
        pending.pop_back();
        if (seen[pc]) continue;
        seen[pc] = true;
        const TPatternInstr& instr = program.Code[pc];
        switch (instr.Op) {
        case TPatternOp::Split:
            pending.push_back(instr.X);
            pending.push_back(instr.Y);
            break;
        case TPatternOp::Jump: pending.push_back(instr.X); break;
        case TPatternOp::Start:
            if (passStart) pending.push_back(instr.Next);
            break;
        case TPatternOp::Save:
        case TPatternOp::Clear:
        // End and Check are passed without testing their conditions, so the walk may find too many
        // ways but misses none. The hints rely on that: a first byte too many only costs time, a
        // missing one would lose matches.
        case TPatternOp::End:
        case TPatternOp::Enter:
        case TPatternOp::Check: pending.push_back(instr.Next); break;
        case TPatternOp::Byte:
        case TPatternOp::Class:
        case TPatternOp::Match: visit(instr); break;
        }
    }
}

// Where control really goes from pc: past the jumps (every loop holds a
// split, so a chain of jumps ends).
uint32_t PastJumps(const TPatternProgram& program, uint32_t pc)
{
    while (program.Code[pc].Op == TPatternOp::Jump) pc = program.Code[pc].X;
    return pc;
}

void ResolveJumps(TPatternProgram& program)
{
    const auto size = static_cast<uint32_t>(program.Code.size());
    for (uint32_t pc = 0; pc < size; ++pc) {
        TPatternInstr& instr = program.Code[pc];
        // Match is the last instruction, so skipping it keeps pc + 1 inside Code for all the
        // others.
        if (instr.Op == TPatternOp::Match) continue;
        // In a* the byte at 2 is followed by a jump at 3 back to the split at 1, so its Next
        // becomes 1.
        instr.Next = PastJumps(program, pc + 1);
        if (instr.Op == TPatternOp::Split) {
            instr.X = PastJumps(program, instr.X);
            instr.Y = PastJumps(program, instr.Y);
        }
    }
}

void ComputeStartHints(TPatternProgram& program)
{
    // If nothing is reached while Start blocks the way, every match has to pass a Start. So ^a is
    // anchored, but ^a|b is not, because b is reached without one.
    bool reachesWithoutStart = false;
    WalkStart(program, false, [&](const TPatternInstr&) { reachesWithoutStart = true; });
    program.AnchoredStart = !reachesWithoutStart;

    bool canMatchEmpty = false;
    WalkStart(program, true, [&](const TPatternInstr& instr) {
        if (instr.Op == TPatternOp::Match) canMatchEmpty = true;
        if (instr.Op == TPatternOp::Byte) program.FirstBytes.Add(instr.Byte);
        if (instr.Op == TPatternOp::Class) program.FirstBytes.Add(program.Classes[instr.X]);
    });
    // Reaching Match means that a match may consume nothing, so skipping ahead to a first byte
    // would lose it. For a* FirstBytes holds a, yet StartsWithByte stays false.
    program.StartsWithByte = !canMatchEmpty;
    program.OneFirstByte = program.FirstBytes.Count() == 1;
}

// Upper bounds of the work and the memory that working out the ways in
// advance may take; beyond them the matcher follows the ways as it goes.
constexpr size_t kMaxClosureWork = size_t{1} << 18;
constexpr size_t kMaxClosureSteps = size_t{1} << 14;

void PrecomputeClosures(TPatternProgram& program)
{
    const auto size = static_cast<uint32_t>(program.Code.size());
    // A state is an instruction together with a guard depth from 0 to Depth, hence Depth + 1 marks
    // for each instruction.
    const size_t stride = program.Depth + 1;
    std::vector<uint32_t> entries{0};
    for (uint32_t pc = 0; pc < size; ++pc) {
        const TPatternOp op = program.Code[pc].Op;
        if (op == TPatternOp::Byte || op == TPatternOp::Class) entries.push_back(program.Code[pc].Next);
    }
    program.ClosureOf.assign(size, -1);
    std::vector<uint32_t> seen(size * stride, 0);
    std::vector<TPatternStep> pending;
    std::vector<TPatternEffectLink> links;
    uint32_t walk = 0;
    size_t work = 0;
    for (uint32_t entry : entries) {
        // Several consuming instructions can share the same Next; its closures are worked out
        // once.
        if (program.ClosureOf[entry] >= 0) continue;
        // The closures of one entry, one for each position kind, lie side by side: the first entry
        // has 0 to 3, the second 4 to 7. Lookup by ClosureOf[pc] + kind depends on this.
        program.ClosureOf[entry] = static_cast<int32_t>(program.Closures.size());
        for (int kind = 0; kind < kPositionKinds; ++kind) {
            // A new walk number makes all older marks stale, so seen need not be cleared between
            // walks. It starts from 1 because 0 means never visited.
            ++walk;
            TPatternClosure closure;
            closure.First = static_cast<uint32_t>(program.Steps.size());
            FollowPattern(
                program, entry, kind, pending, links,
                [&](uint32_t pc, uint32_t unconsumed) {
                    ++work;
                    uint32_t& mark = seen[pc * stride + unconsumed];
                    // Ways are followed in priority order, so a state met before was reached by a
                    // better way and this one can be dropped.
                    if (mark == walk) return false;
                    mark = walk;
                    return true;
                },
                [&](const TPatternStep& step) {
                    TPatternClosureStep stored{step.Pc, step.Unconsumed, 0, 0};
                    stored.First = static_cast<uint32_t>(program.Effects.size());
                    // The links last only until the next walk clears them, so the effects are
                    // copied out here. The chain runs from newest to oldest, and the reversal
                    // below restores the order in which they must be applied.
                    for (uint32_t at = step.Effects; at != kNoPatternEffect; at = links[at].Previous) {
                        program.Effects.push_back(links[at].Effect);
                        ++work;
                    }
                    std::reverse(program.Effects.begin() + stored.First, program.Effects.end());
                    stored.Last = static_cast<uint32_t>(program.Effects.size());
                    program.Steps.push_back(stored);
                });
            closure.Last = static_cast<uint32_t>(program.Steps.size());
            program.Closures.push_back(closure);
            // Checked after each walk, so one walk may overshoot the limits before its result is
            // thrown away.
            if (work > kMaxClosureWork || program.Steps.size() > kMaxClosureSteps ||
                program.Effects.size() > kMaxClosureSteps) {
                // All four tables go together, since a partly filled set would leave some entries
                // without closures.
                program.ClosureOf.clear();
                program.Closures.clear();
                program.Steps.clear();
                program.Effects.clear();
                return;
            }
        }
    }
}

std::string ByteText(uint8_t b)
{
    // Backslash and quote are escaped as well, because the dump uses them as its own marks; byte
    // 10 becomes \x0A.
    if (b >= 0x20 && b < 0x7F && b != '\\' && b != '\'') return std::string(1, static_cast<char>(b));
    const char* digits = "0123456789ABCDEF";
    return {'\\', 'x', digits[b >> 4], digits[b & 15]};
}

// A class as its ranges: [0-9A-Za-z_].
std::string ClassText(const TByteSet& set)
{
    std::string text = "[";
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int b = 0; b < 256;) {
        if (!set.Has(static_cast<uint8_t>(b))) {
            ++b;
            continue;
        }
        int last = b;
        while (last + 1 < 256 && set.Has(static_cast<uint8_t>(last + 1))) ++last;
        text += ByteText(static_cast<uint8_t>(b));
        if (last > b) text += "-" + ByteText(static_cast<uint8_t>(last));
        b = last + 1;
    }
    return text + "]";
}

} // namespace

TPatternProgram CompilePattern(const TPatternTree& tree, bool precompute)
{
    TPatternProgram program;
    program.Code.reserve(tree.ProgramSize);
    program.HasGroup = tree.Groups > 0;
    // Slots 0 and 1 hold the whole match, so a pattern with two groups needs 6.
    program.Slots = 2 * (static_cast<uint32_t>(tree.Groups) + 1);
    TCompiler compiler(program);
    compiler.Add(TPatternOp::Save, 0);
    compiler.Emit(*tree.Root);
    compiler.Add(TPatternOp::Save, 1);
    compiler.Add(TPatternOp::Match);
    ResolveJumps(program);
    ComputeStartHints(program);
    if (precompute) PrecomputeClosures(program);
    return program;
}

std::string DumpPatternProgram(const TPatternProgram& program)
{
    std::string text;
    for (size_t pc = 0; pc < program.Code.size(); ++pc) {
        const TPatternInstr& instr = program.Code[pc];
        std::string line = std::to_string(pc);
        // Pads to three columns so that lines align; longer numbers are left as they are.
        line.insert(0, line.size() < 3 ? 3 - line.size() : 0, ' ');
        line += "  ";
        const auto number = [](uint32_t n) { return std::to_string(n); };
        switch (instr.Op) {
        case TPatternOp::Byte: line += "byte '" + ByteText(instr.Byte) + "'"; break;
        case TPatternOp::Class: line += "class " + ClassText(program.Classes[instr.X]); break;
        case TPatternOp::Split: line += "split " + number(instr.X) + ", " + number(instr.Y); break;
        case TPatternOp::Jump: line += "jump " + number(instr.X); break;
        case TPatternOp::Save: line += "save " + number(instr.X); break;
        case TPatternOp::Clear:
            // Prints the last slot rather than the count: X 2 and Y 4 give "clear 2-5".
            line += "clear " + number(instr.X) + "-" + number(instr.X + instr.Y - 1);
            break;
        case TPatternOp::Start: line += "start"; break;
        case TPatternOp::End: line += "end"; break;
        case TPatternOp::Enter: line += "enter " + number(instr.X); break;
        case TPatternOp::Check: line += "check " + number(instr.X); break;
        case TPatternOp::Match: line += "match"; break;
        }
        text += line + "\n";
    }
    return text;
}
