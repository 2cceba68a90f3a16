#include "dialog/distance_dialog.h"

#include <string>

#include "core/distance_check.h"
#include "platform/message_box.h"
#include "platform/posix/line_input.h"
#include "platform/posix/prompt_area.h"
#include "platform/posix/terminal.h"
#include "platform/script_line.h"
#include "res/dialog64.h"

namespace {

// Presses OK: true when the entry was taken, otherwise its message is shown.
bool PressOk(RunState& run, const std::string& field) {
    const DistanceMessage message = SpriteDistOk(run, field);
    if (message == DistanceMessage::None) return true;
    ShowMessageBox(dialog64::MessageText(message), dialog64::kErrorCaption);
    return false;
}

}  // namespace

void ShowSpriteDistDialog(RunState& run) {
    if (!InputIsTerminal()) {
        while (auto line = ReadScriptLine()) {
            if (PressOk(run, *line)) return;
        }
        return;
    }
    PromptArea dialog;  // nothing of it is left when it closes
    dialog.Line("");
    dialog.Line(std::string("   == ") + dialog64::kCaption + " ==");
    dialog.Line(std::string("   ") + dialog64::kLabel1);
    dialog.Line(std::string("   ") + dialog64::kLabel2);
    dialog.Line(std::string("   [") + dialog64::kOkButton + "] press Enter");
    LineOptions field;
    // Built, then moved in: GCC 12 under ASan warns falsely (-Wrestrict) on
    // assigning the C string itself.
    field.initial = std::string(dialog64::kInitialText);
    field.selected = true;  // as the field is when the dialog opens; after a message it holds the text as left
    const std::string prompt = std::string("   ") + dialog64::kFieldPrefix;
    for (;;) {
        PromptArea fieldRow;  // drawn again, holding the text as left, after a message
        field.initial = EditLine(prompt, field).value_or("");
        field.selected = false;
        if (PressOk(run, field.initial)) return;
    }
}
