#pragma once
// The key-press event of an edit box: the handler sees each character key
// (Backspace as 8, Enter as 13) before the character changes the text, and
// may change it in place; 0 drops the key. A handler that fails shows the
// error box and the key is dropped.
#include <QLineEdit>
#include <functional>

void OnKeyPress(QLineEdit* edit, std::function<void(char& key)> handler);
