#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace tessarin {

// Asks a question in a modal box captioned with the application title and
// returns the index of the answer chosen, or -1 when the box was closed
// without one. "Yes", "No" and "Cancel" are the platform's own buttons, any
// other answer a button of that caption (an "&" marks its access key). Esc
// and the box's close button give "Cancel", else "No", else close the box
// without an answer, so a box never holds on to the user. defaultAnswer, when
// it indexes answers, is the button Enter presses.
int AskBox(QWidget* parent, const QString& question, const QStringList& answers, int defaultAnswer = -1);

}  // namespace tessarin
