#include "link/GroupsQuestions.h"

void GroupsQuestions::asked(qint64 nowMs)
{
    withdraw();
    current = true;
    awaited.append({nowMs, true});
}

void GroupsQuestions::askedAgain(qint64 nowMs)
{
    awaited.append({nowMs, current});
}

void GroupsQuestions::withdraw()
{
    current = false;
    for (Question &question : awaited)
        question.stillAsked = false;
}

bool GroupsQuestions::takeAnswer(qint64 nowMs)
{
    while (!awaited.isEmpty() && nowMs - awaited.first().sentMs > timeoutMs)
        awaited.removeFirst();
    if (awaited.isEmpty())
        return false;
    return awaited.takeFirst().stillAsked;
}

void GroupsQuestions::clear()
{
    awaited.clear();
    current = false;
}
