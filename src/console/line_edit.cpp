/*
 * Edits a typed line in memory, without drawing anything. A key is first mapped to an EditAction;
 * apply_action then changes the editor's line, cursor and insert mode, and returns an EditStep
 * telling from which position the text changed and whether to sound the bell. Type, Enter, Break
 * and CtrlEnter leave the text alone there, so acting on them falls to the caller. Characters go
 * in through type_characters, which Right and Tab share. The cursor must lie between 0 and the
 * line's size on entry, and each action keeps it there.
 */
#include "console/line_edit.hpp"

#include <algorithm>

namespace zolt::console {

namespace {

bool is_word_character(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool starts_word(const Text& line, std::size_t position) {
    return is_word_character(line[position]) && (position == 0 || !is_word_character(line[position - 1]));
}

// The search begins left of the cursor: in "10 MAY" cursor 5 goes to 3, and cursor 3 goes on to 0.
std::size_t previous_word_start(const Text& line, std::size_t cursor) {
    for (std::size_t position = cursor; position-- > 0;)
        if (starts_word(line, position)) return position;
    return 0;
}

// Starts one past the cursor, so a cursor already on a word start moves on: in "10 MAY" 0 goes to
// 3, and 3 to the line's end at 6.
std::size_t next_word_start(const Text& line, std::size_t cursor) {
    for (std::size_t position = cursor + 1; position < line.size(); ++position)
        if (starts_word(line, position)) return position;
    return line.size();
}

// Several edits reported as one: the leftmost change wins, and one bell is enough.
void merge(EditStep& step, const EditStep& more) {
    step.changed_from = std::min(step.changed_from, more.changed_from);
    step.bell = step.bell || more.bell;
}

// ToggleInsert must stay out of this list: apply_action clears the mode after its switch, which
// would undo the toggle at once.
bool ends_insert_mode(EditAction action) {
    switch (action) {
        case EditAction::Enter:
        case EditAction::Left:
        case EditAction::Right:
        case EditAction::WordLeft:
        case EditAction::WordRight:
        case EditAction::Home:
        case EditAction::End:
        case EditAction::DeleteToEnd:
        case EditAction::DeleteLine:
        case EditAction::CtrlEnter: return true;
        default: return false;
    }
}

}  // namespace

EditAction character_action(std::uint8_t code) {
    switch (code) {
        case 13: return EditAction::Enter;
        case 29: return EditAction::Left;
        case 28: return EditAction::Right;
        case 2: return EditAction::WordLeft;
        case 6: return EditAction::WordRight;
        case 11: return EditAction::Home;
        case 14: return EditAction::End;
        case 5: return EditAction::DeleteToEnd;
        case 27:
        case 21: return EditAction::DeleteLine;
        case 10: return EditAction::CtrlEnter;
        case 3: return EditAction::Break;
        case 18: return EditAction::ToggleInsert;
        case 8: return EditAction::Backspace;
        case 9: return EditAction::Tab;
        case 20: return EditAction::NoEffect;  // Ctrl-T: no function-key line is offered
        case 7:
        case 12:
        case 30:
        case 31: return EditAction::Bell;
        default: return EditAction::Type;
    }
}

EditAction key_action(platform::Key key) {
    // A nonzero code decides alone, whatever the scan code. A redirected byte 0 has code and scan
    // both 0, which reads as Ctrl-Break here, so such bytes belong in character_action.
    if (key.code != 0) return character_action(key.code);
    switch (key.scan) {
        case 0: return EditAction::Break;  // Ctrl-Break
        case 75: return EditAction::Left;
        case 77: return EditAction::Right;
        case 115: return EditAction::WordLeft;
        case 116: return EditAction::WordRight;
        case 71: return EditAction::Home;
        case 79: return EditAction::End;
        case 117: return EditAction::DeleteToEnd;
        case 82: return EditAction::ToggleInsert;
        case 83: return EditAction::Delete;
        case 59:
        case 60:
        case 61:
        case 62:
        case 63:
        case 64:
        case 65:
        case 66:
        case 67:
        case 68:
        case 133:
        case 134: return EditAction::NoEffect;  // F1 to F12
        default: return EditAction::Bell;
    }
}

// Types all the characters or none: if the result would be too long, the line and cursor stay as
// they were and the step carries a bell.
EditStep type_characters(LineEditor& editor, std::string_view characters) {
    const std::size_t length = editor.line.size();
    // Overwriting lengthens the line only past its end: with 10 characters and the cursor at 8,
    // typing 4 gives 12, two replaced and two appended.
    const std::size_t new_length =
        editor.insert_mode ? length + characters.size() : std::max(length, editor.cursor + characters.size());
    if (new_length > max_line_length) return {unchanged, true};
    // Taken before the cursor moves, so it marks where the typing began.
    const EditStep step{editor.cursor, false};
    if (editor.insert_mode)
        editor.line.insert(editor.cursor, characters);
    else
        editor.line.replace(editor.cursor, characters.size(), characters);
    editor.cursor += characters.size();
    return step;
}

EditStep apply_action(LineEditor& editor, EditAction action) {
    Text& line = editor.line;
    std::size_t& cursor = editor.cursor;
    EditStep step;
    switch (action) {
        case EditAction::Type:
        case EditAction::Enter:
        case EditAction::Break:
        case EditAction::CtrlEnter:
        case EditAction::NoEffect: break;
        case EditAction::Left:
            if (cursor > 0) --cursor;
            break;
        case EditAction::Right:
            // At the line's end Right types a blank, so on a full line it sounds the bell.
            if (cursor < line.size())
                ++cursor;
            else
                step = type_characters(editor, " ");
            break;
        case EditAction::WordLeft: cursor = previous_word_start(line, cursor); break;
        case EditAction::WordRight: cursor = next_word_start(line, cursor); break;
        case EditAction::Home: cursor = 0; break;
        case EditAction::End: cursor = line.size(); break;
        case EditAction::DeleteToEnd:
            if (cursor < line.size()) {
                line.erase(cursor);
                step.changed_from = cursor;
            }
            break;
        case EditAction::DeleteLine:
            if (!line.empty()) {
                line.clear();
                step.changed_from = 0;
            }
            cursor = 0;
            break;
        case EditAction::ToggleInsert: editor.insert_mode = !editor.insert_mode; break;
        case EditAction::Delete:
            if (cursor < line.size()) {
                line.erase(cursor, 1);
                step.changed_from = cursor;
            }
            break;
        case EditAction::Backspace:
            // At the start of the line it takes the character at the cursor.
            if (cursor > 0) --cursor;
            // After the step left this holds unless the line is empty, where nothing is erased and
            // no change is reported.
            if (cursor < line.size()) {
                line.erase(cursor, 1);
                step.changed_from = cursor;
            }
            break;
        // From cursor 5 this types 3 blanks, from cursor 8 a full 8. Outside insert mode they
        // overwrite what stands there. If the line fills up midway, the blanks already typed stay
        // and the bell is reported.
        case EditAction::Tab:
            // Blanks up to the next multiple of 8 from the line's start, each
            // typed like a blank.
            for (std::size_t blanks = 8 - cursor % 8; blanks > 0; --blanks) merge(step, type_characters(editor, " "));
            break;
        case EditAction::Bell: step.bell = true; break;
    }
    // Comes after the switch, so the action itself still runs in the old mode.
    if (ends_insert_mode(action)) editor.insert_mode = false;
    return step;
}

}  // namespace zolt::console
