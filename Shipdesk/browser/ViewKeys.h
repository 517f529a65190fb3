#pragma once
// The keys a tab's view answers itself: F5 reloads the page, and the editing
// keys work in its pages and fields (copy, paste, select all, undo, word
// moves and deletes, bold in editable text). Nothing else may take them.

#include <QKeySequence>

#include <vector>

inline QKeySequence ViewReloadKey() { return QKeySequence(Qt::Key_F5); }

// Each key as one combination, in this platform's bindings.
inline std::vector<QKeyCombination> ViewKeys() {
  std::vector<QKeyCombination> keys{ViewReloadKey()[0]};
  const QKeySequence::StandardKey editing[] = {
      QKeySequence::Undo,          QKeySequence::Redo,          QKeySequence::Cut,
      QKeySequence::Copy,          QKeySequence::Paste,         QKeySequence::SelectAll,
      QKeySequence::Bold,          QKeySequence::Italic,        QKeySequence::Underline,
      QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord, QKeySequence::MoveToStartOfDocument,
      QKeySequence::MoveToEndOfDocument, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
  };
  for (QKeySequence::StandardKey key : editing) {
    for (const QKeySequence& binding : QKeySequence::keyBindings(key)) {
      if (binding.count() == 1) keys.push_back(binding[0]);
    }
  }
  return keys;
}
