#pragma once
// The template of a rule (what follows " => "): a key string, as Prefix is
// ({TAB}, {ENTER} and +{TAB} press keys), with items that insert data.
//
//   $&  $1 ... $99  $<name>   the whole match, a group, a named group
//   $`  $'                    the packet's text before and after the match
//   $$                        a dollar sign
//   ${1:trim}                 group 1 without surrounding blanks
//   ${1:nozeros}              without leading zeros (one kept before a
//                             decimal mark or for zero itself)
//   ${1:pad 8 0}              padded on the left to 8 with 0 (any
//                             character; a blank without one)
//   ${1:number 0.00 /1000}    read as a number and written so (rule_number.h)
//   ${date yyyy-MM-dd}  ${time HH:mm:ss.fff}   the scan's local time, with
//                             yyyy yy MM dd HH mm ss fff (others: as written)
//   ${seq} ${profile} ${port} ${computer}
//
// In ${N:FORMAT} the group may be a number, & (the whole match) or a name.
// The $ items mean what they mean in ECMAScript's String.prototype.replace:
// $10 is group 10 when the pattern has ten groups, else group 1 and a 0; a
// group that took no part inserts nothing; a $ that begins no item is a
// dollar sign. Beyond ECMAScript, a group the pattern lacks ($3 with two
// groups, $0, $<name> of no group) is a problem of the rule, not text.
//
// What an item inserts is data, never read as key string items: the
// device's (DeviceText, which goes through Translate and the device's
// encoding as a packet does) or the program's own (Text).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/rule_number.h"
#include "packets/pattern.h"

// The local time of a scan, as the system gives it.
struct TLocalTime {
    int Year = 1970;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

// What the items that are not the device's data insert.
struct TRuleContext {
    TLocalTime ScanTime;
    uint64_t Seq = 1;
    std::string Profile;
    std::string Port;
    std::string Computer;
};

struct TTemplatePiece {
    enum class TKind { Keys, DeviceText, Text };
    TKind Kind = TKind::Keys;
    std::string Text;
    bool operator==(const TTemplatePiece&) const = default;
};

struct TTemplateItem {
    enum class TKind { Keys, Text, Group, Before, After, Date, Time, Seq, Profile, Port, Computer };
    enum class TFormat { None, Trim, NoZeros, Pad, Number };
    TKind Kind = TKind::Keys;
    std::string Text; // Keys, Text: the text; Date, Time: the picture
    size_t Group = 0; // Group: 0 for the whole match
    TFormat Format = TFormat::None;
    size_t Width = 0; // Pad
    char Fill = ' ';
    TNumberPicture Number;
};

class TRuleTemplate {
public:
    // The template of the text for a pattern (its groups and names);
    // false, with what is wrong in problem ("$3 names no group (the
    // pattern has 2)", "unknown item ${weight}"), when it cannot be used.
    static bool Parse(std::string_view text, const TPattern& pattern, TRuleTemplate& result,
                      std::string& problem);

    // What the template types for the match of input; false, with error
    // ("\"12a\" is not a number"), when an item cannot format the data.
    bool Render(std::string_view input, const TPatternMatch& match, const TRuleContext& context,
                std::vector<TTemplatePiece>& pieces, std::string& error) const;

    const std::vector<TTemplateItem>& Items() const { return items_; }

private:
    std::vector<TTemplateItem> items_;
};

// The time written with a picture of yyyy yy MM dd HH mm ss fff.
std::string FormatLocalTime(const TLocalTime& time, std::string_view picture);
