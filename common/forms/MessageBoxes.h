#pragma once
// The one way message boxes are shown. Tests script the answers and read back what was asked.

#include "MessageBoxCodes.h"

#include <QList>
#include <QString>

namespace MessageBoxes {

struct Asked {
    QString prompt;
    int buttons;
    QString title;
};

// Shows the box (or answers it from the script) and returns 1 for OK, 6 for Yes, 7 for No. A user
// who dismisses a Yes/No box (Escape, its close box) answers `dismissed`: the answer that loses
// nothing, which the caller knows.
int show(const QString& prompt, int buttons, const QString& title, int dismissed = rt::vbNo);

// What a test primes to answer as the user who dismisses the box.
constexpr int Dismissed = -1;

// Test seams: once scripted, no box is shown; each prompt takes the next primed answer, or OK / No.
void setScripted(bool scripted);
void setNextAnswer(int answer);
const QList<Asked>& asked();
void reset();

} // namespace MessageBoxes
