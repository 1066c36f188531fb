/*
 * Keeps the sent groups questions in send order and decides, for each answer in turn, whether it
 * is taken, dropped or calls for the question to be sent again. asked withdraws every earlier
 * entry, and takeAnswer first discards entries older than the time-out.
 */
#include "link/GroupsQuestions.h"

#include <algorithm>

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

GroupsQuestions::Answer GroupsQuestions::takeAnswer(qint64 nowMs)
{
    while (!awaited.isEmpty() && nowMs - awaited.first().sentMs > timeoutMs)
        awaited.removeFirst();
    if (awaited.isEmpty())
        return Answer::Drop;
    if (awaited.takeFirst().stillAsked) {
        withdraw(); // answered: a second answer to it is one too many
        return Answer::Take;
    }
    // Example: question A is sent at 0, then B at 10, which withdraws A; an answer at 20 pops A's
    // entry, leaving only B, so AskAgain.
    return current && onlyTheQuestionAskedWaits() ? Answer::AskAgain : Answer::Drop;
}

bool GroupsQuestions::onlyTheQuestionAskedWaits() const
{
    return std::all_of(awaited.cbegin(), awaited.cend(), [](const Question &question) { return question.stillAsked; });
}

void GroupsQuestions::clear()
{
    awaited.clear();
    current = false;
}
