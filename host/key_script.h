// Key scripts: which keyboard keys are held in which frame, as plain text.
// A headless run plays one instead of the keyboard (VANTERROW_KEYS), a
// windowed one can write one (VANTERROW_RECORD).
//
// One step a line: a frame number and the keys held from that frame on,
// until the next step; "-" holds none. The frame is absolute, or "+N": N
// frames after the previous step. Frames count the turns of the game's frame
// callback from 0; steps must move forward. "#" starts a comment; blank
// lines are skipped. Before the first step nothing is held.
//
//     # START on the title
//     120   Return
//     +2    -
//     +60   Up S          up and shot together for a second
//     +60   -
//
// Keys are named as on a US keyboard (key_name below: letters, digits,
// Return, Space, Up, LeftShift, Numpad0, F1, ...), in any case, or given as
// a scan code "0x2C". The recorder writes absolute frames and the names.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "host/types.h"

namespace host {

struct KeyStep {
    u32 frame;
    std::vector<u8> keys;  // scan codes, ascending, no repeats
};
using KeyScript = std::vector<KeyStep>;

// The script in `text`; false with `error` ("line N: ...") when a line is
// not a step, names an unknown key or does not move forward.
bool key_script_parse(std::string_view text, KeyScript& out, std::string& error);
// One step as the recorder writes it ("1200 Return Up\n").
std::string key_step_line(const KeyStep& step);

// The name of a scan code, null when it has none; the code of a name (any
// case) or of "0xNN", false when there is none.
const char* key_name(u8 code);
bool key_code(std::string_view name, u8& code);

// The virtual-key code of a key's window messages, as the window's SDL events
// give them on a US layout (letters, digits, F1..F12, Return and the numeric
// pad's Enter, the Shift, Ctrl and Alt keys, Escape, Backspace, Tab, Space,
// the arrows and the six keys above them); 0 when its messages carry none.
u32 key_virtual_key(u8 code);

// Walks a script frame by frame.
class KeyScriptPlayer {
public:
    explicit KeyScriptPlayer(KeyScript script) : script_(std::move(script)) {}
    // The keys held in `frame`; frames must not go back.
    const std::vector<u8>& keys_at(u32 frame);

private:
    KeyScript script_;
    std::size_t next_ = 0;
    std::vector<u8> held_;
};

}  // namespace host
