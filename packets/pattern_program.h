#pragma once
// A pattern compiled into a small program for the matcher (pattern_vm.h).
//
// The instructions: Byte and Class consume one byte of the input; Split
// goes on at X and, with lower priority, at Y; Jump goes on at X; Save
// records the position in capture slot X (slots 2n and 2n + 1: where group
// n begins and ends; 0 and 1: the whole match); Clear forgets the slots X
// to X + Y - 1 (a pass of a repetition forgets what the groups inside it
// captured in the pass before, as in ECMAScript); Start and End hold only
// at the start and the end of the input; Match ends a thread with a match.
//
// Enter and Check bracket a pass of a repetition beyond its minimum whose
// body can match the empty text: such a pass must consume something, or it
// does not count (a pass that matches nothing is refused, as ECMAScript
// refuses it, and the matcher tries the body's other ways or stops
// repeating). X is the pass's nesting depth among such passes, from 1.
//
// Split targets and Next lead past jumps, so the matcher never meets one.
//
// Counted repetitions are written out: x{2,4} is x x, then two optional
// passes, the second tried only after the first.
//
// DumpPatternProgram writes a program out as text, one instruction a line,
// as the tests pin the compiler's output.

#include <cstdint>
#include <string>
#include <vector>

#include "packets/byte_set.h"
#include "packets/pattern_syntax.h"

enum class TPatternOp : uint8_t { Byte, Class, Split, Jump, Save, Clear, Start, End, Enter, Check, Match };

struct TPatternInstr {
    TPatternOp Op = TPatternOp::Match;
    uint8_t Byte = 0; // Byte: the byte
    uint32_t X = 0; // Class: index into Classes; Split, Jump: target; Save, Clear: slot; Enter, Check: depth
    uint32_t Y = 0; // Split: the other target; Clear: the number of slots
    uint32_t Next = 0; // the instruction that follows, past any jumps
};

// What a way that consumes nothing does to the capture slots: the position
// into Slot (Save), or forgets the Count slots from Slot (Clear).
struct TPatternEffect {
    uint32_t Slot = 0;
    uint32_t Count = 1;
    bool Clear = false;
};

inline constexpr uint32_t kNoPatternEffect = UINT32_MAX;

// The effects of one way, newest first: each link names the one before it.
struct TPatternEffectLink {
    TPatternEffect Effect;
    uint32_t Previous = kNoPatternEffect;
};

// Where a thread of the matcher stands between two bytes: at an
// instruction, with the guard depth (pattern_vm.h); Effects, the newest
// link of what the way there did to the capture slots (kNoPatternEffect:
// nothing), in the links of the walk that found it.
struct TPatternStep {
    uint32_t Pc = 0;
    uint32_t Unconsumed = 0;
    uint32_t Effects = kNoPatternEffect;
};

// A step worked out in advance: its effects are Effects[First] to
// Effects[Last - 1] of the program, oldest first.
struct TPatternClosureStep {
    uint32_t Pc = 0;
    uint32_t Unconsumed = 0;
    uint32_t First = 0;
    uint32_t Last = 0;
};

// The ways from one instruction that consume nothing, at one kind of
// position: Steps[First] to Steps[Last - 1], in priority order.
struct TPatternClosure {
    uint32_t First = 0;
    uint32_t Last = 0;
};

// Kinds of input position, for Start and End: bit 0, the start; bit 1,
// the end.
inline constexpr int kPositionKinds = 4;

struct TPatternProgram {
    std::vector<TPatternInstr> Code;
    std::vector<TByteSet> Classes;
    // The deepest nesting of Enter ... Check.
    uint32_t Depth = 0;
    bool HasGroup = false;
    // Capture slots: two for the whole match and two for each group.
    uint32_t Slots = 2;
    // Every match begins at the start of the input.
    bool AnchoredStart = false;
    // Every match consumes a byte of FirstBytes first, so the matcher may
    // skip to the next such byte when it has nothing else to do.
    bool StartsWithByte = false;
    TByteSet FirstBytes;
    bool OneFirstByte = false; // FirstBytes holds one byte only

    // The matcher starts following ways only at the first instruction and
    // after an instruction that consumed a byte; those ways are worked out
    // here once (unless there would be too many: then Closures stays empty
    // and the matcher follows them as it goes). ClosureOf[pc] + kind
    // indexes Closures; -1 for other instructions.
    std::vector<int32_t> ClosureOf;
    std::vector<TPatternClosure> Closures;
    std::vector<TPatternClosureStep> Steps;
    std::vector<TPatternEffect> Effects;
};

// With precompute false, the program is left to follow its ways as it goes
// (the fuzz target compares both).
TPatternProgram CompilePattern(const TPatternTree& tree, bool precompute = true);

// "  0  save 0\n  1  byte 'a'\n  2  split 1, 3\n..." (the targets past
// jumps, as the matcher follows them; classes by their bytes).
std::string DumpPatternProgram(const TPatternProgram& program);

// Follows every way from pc (with nothing consumed since it began) that
// consumes nothing, in priority order, at a position of the kind given,
// up to the instructions that consume a byte or match: calls reached(step)
// for each. claim(pc, unconsumed) is asked at every state on the way and
// ends the way when it gives false (the state was met before). pending is
// the walk's stack; links receives the ways' effects on the capture slots,
// which the steps given to reached name.
template <class Claim, class Reached>
void FollowPattern(const TPatternProgram& program, uint32_t pc, int positionKind,
                   std::vector<TPatternStep>& pending, std::vector<TPatternEffectLink>& links, Claim claim,
                   Reached reached)
{
    pending.clear();
    links.clear();
    pending.push_back(TPatternStep{pc, 0, kNoPatternEffect});
    while (!pending.empty()) {
        TPatternStep t = pending.back();
        pending.pop_back();
        for (bool alive = true; alive && claim(t.Pc, t.Unconsumed);) {
            const TPatternInstr& instr = program.Code[t.Pc];
            switch (instr.Op) {
            case TPatternOp::Split: {
                TPatternStep other = t;
                other.Pc = instr.Y;
                pending.push_back(other);
                t.Pc = instr.X;
                break;
            }
            case TPatternOp::Save:
            case TPatternOp::Clear: {
                const bool clear = instr.Op == TPatternOp::Clear;
                links.push_back({{instr.X, clear ? instr.Y : 1, clear}, t.Effects});
                t.Effects = static_cast<uint32_t>(links.size() - 1);
                t.Pc = instr.Next;
                break;
            }
            case TPatternOp::Start:
                alive = (positionKind & 1) != 0;
                t.Pc = instr.Next;
                break;
            case TPatternOp::End:
                alive = (positionKind & 2) != 0;
                t.Pc = instr.Next;
                break;
            case TPatternOp::Enter:
                if (t.Unconsumed == 0) t.Unconsumed = instr.X;
                t.Pc = instr.Next;
                break;
            case TPatternOp::Check:
                // Some guarded pass around here has consumed nothing since
                // it began, and so has this one, inside it.
                alive = t.Unconsumed == 0;
                t.Pc = instr.Next;
                break;
            case TPatternOp::Jump: t.Pc = instr.X; break; // not met: ways lead past jumps
            case TPatternOp::Byte:
            case TPatternOp::Class:
            case TPatternOp::Match:
                reached(t);
                alive = false;
                break;
            }
        }
    }
}
