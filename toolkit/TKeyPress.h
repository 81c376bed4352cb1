#pragma once
// The key-press event of an edit box: the handler sees each character key
// (Backspace as 8, Enter as 13, Ctrl with a letter as its control character,
// Ctrl+A as 1 ... Ctrl+Z as 26) before the character changes the text, and
// may change it in place; 0 drops the key. Text that an input method commits
// goes through the handler character by character, as typed keys do. A
// handler that fails shows the error box and the key is dropped. Keys that
// are no characters (arrows, Delete, Shift+Insert) and pasting through the
// context menu do not reach the handler.
#include <QChar>
#include <QLineEdit>
#include <functional>

void OnKeyPress(QLineEdit* edit, std::function<void(QChar& key)> handler);
