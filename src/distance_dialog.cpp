/*
 * Asks for the separation distance, from script lines or from an edited field at the terminal.
 * Both loops hand each entry to SpriteDistOk, which copies it into SpriteDistText, parses it there
 * and stores the result in the run. They end at the first entry it takes.
 */
#include "distance_dialog.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "distance_parse.h"
#include "platform/line_input.h"
#include "platform/prompt_area.h"
#include "platform/message_box.h"
#include "res/dialog64.h"
#include "work_buffer.h"

// True once the distance is stored; a refusal shows its message and returns false, so the caller
// moves on to another entry.
bool SpriteDistOk(RunState& run, const std::string& fieldText) {
    if (fieldText.empty()) {
        ShowMessageBox(dialog64::kEmptyEntry, dialog64::kErrorCaption);
        return false;
    }
    if (fieldText.size() >= static_cast<size_t>(INT_MAX)) {
        ShowMessageBox(dialog64::kNotHex, dialog64::kErrorCaption);
        return false;
    }
    const int length = static_cast<int>(fieldText.size());
    AdjustRam(&run.SpriteDistText, length);
    std::memcpy(run.SpriteDistText, fieldText.data(), fieldText.size());
    run.SpriteDistTextLoc = 0;
    const HexValue parsed = ParseHexDistance(run.SpriteDistText, fieldText.size());
    if (parsed.invalid) {
        ShowMessageBox(dialog64::kNotHex, dialog64::kErrorCaption);
        return false;
    }
    // Reached only after a valid parse, so a refused entry leaves the earlier distance in place.
    run.SpriteDistance = parsed.value;
    int32_t size = length;
    ReleaseBuffer(run.SpriteDistText, size, run.SpriteDistTextLoc);
    return true;
}

void ShowSpriteDistDialog(RunState& run) {
    if (!InputIsTerminal()) {
        while (auto line = ReadScriptLine()) {
            if (SpriteDistOk(run, *line)) return;
        }
        // The script ran out before an entry was taken.
        return;
    }
    PromptArea dialog;  // nothing of it is left when it closes
    dialog.Line("");
    dialog.Line(std::string("   == ") + dialog64::kCaption + " ==");
    dialog.Line(std::string("   ") + dialog64::kLabel1);
    dialog.Line(std::string("   ") + dialog64::kLabel2);
    dialog.Line(std::string("   [") + dialog64::kOkButton + "] press Enter");
    std::string field = dialog64::kInitialText;
    const std::string prompt = std::string("   ") + dialog64::kFieldPrefix;
    for (;;) {
        PromptArea fieldRow;  // drawn again, holding the text as left, after a message
        auto entry = EditLine(prompt, field, Completion::None);
        // No result becomes an empty entry, which SpriteDistOk refuses, and the next round starts
        // with an empty field.
        field = entry.value_or("");
        if (SpriteDistOk(run, field)) return;
    }
}
