/*
 * Asks a question in a message box and turns the clicked button back into the index of its
 * caption. The buttons are kept in a vector in the order of the answers, so a button's place there
 * is the index returned. The box subclass only changes what Esc and the close button do when there
 * is no answer to cancel with.
 */
#include "window/question_box.h"

#include "window/tf.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace tessarin {

namespace {

// A message box that Esc closes even when no answer is the platform's
// "Cancel" or "No" (QMessageBox then ignores Esc and the close button).
class QuestionBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  bool escapeCloses = false;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (escapeCloses && e->matches(QKeySequence::Cancel)) {
      // Ends exec() with no button clicked, so AskBox finds nothing in its vector and returns -1.
      reject();
      return;
    }
    QMessageBox::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    if (escapeCloses) {
      // Past QMessageBox's own, which keeps a box without an Escape button open.
      QDialog::closeEvent(e);  // NOLINT(bugprone-parent-virtual-call)
      return;
    }
    QMessageBox::closeEvent(e);
  }
};

}  // namespace

int AskBox(QWidget* parent, const QString& question, const QStringList& answers, int defaultAnswer) {
  QuestionBox box(QMessageBox::Question, QString::fromLatin1(kApplicationTitle), question, QMessageBox::NoButton,
                  parent && parent->isVisible() ? parent : nullptr);
  // Without this a question holding something like tags could be taken for rich text.
  box.setTextFormat(Qt::PlainText);
  std::vector<QAbstractButton*> buttons;
  for (const QString& answer : answers) {
    if (answer == QLatin1String("Yes")) {
      buttons.push_back(box.addButton(QMessageBox::Yes));
    } else if (answer == QLatin1String("No")) {
      buttons.push_back(box.addButton(QMessageBox::No));
    } else if (answer == QLatin1String("Cancel")) {
      buttons.push_back(box.addButton(QMessageBox::Cancel));
    } else {
      buttons.push_back(box.addButton(answer, QMessageBox::AcceptRole));
    }
  }
  if (defaultAnswer >= 0 && defaultAnswer < static_cast<int>(buttons.size())) {
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons[static_cast<std::size_t>(defaultAnswer)]));
  }
  // Must be set before exec(), as the key and close handlers read it while the box is open.
  box.escapeCloses = !answers.contains(QLatin1String("Cancel")) && !answers.contains(QLatin1String("No"));
  box.exec();
  // With answers Save, Discard, Cancel a click on Discard finds place 1.
  auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
  return chosen == buttons.end() ? -1 : static_cast<int>(chosen - buttons.begin());
}

}  // namespace tessarin
