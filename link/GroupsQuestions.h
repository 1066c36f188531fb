#ifndef GROUPSQUESTIONS_H
#define GROUPSQUESTIONS_H

#include <QList>
#include <QtGlobal>

// The groups questions whose answers are still to come, oldest first. An answer carries only a
// count, not the station it counts; the instrument answers in the order it was asked, so each
// answer belongs to the oldest question still waiting for one. Only the first answer to the
// question last asked, and not withdrawn, is taken: an answer to a question no longer asked is
// dropped, never taken for the next one.
//
// An answer lost on the way would shift the later ones: the answer to the question asked would
// be taken for the lost one's and dropped. So when a dropped answer leaves only the question
// asked waiting, it is asked again (the same station: whichever answer comes first counts it),
// and a question left unanswered past the time-out is taken as never answered.
class GroupsQuestions
{
public:
    enum class Answer {
        Take,     // it answers the question asked
        Drop,     // it answers a question no longer asked, or none
        AskAgain, // dropped; ask the question asked once more
    };

    void setTimeout(int ms) { timeoutMs = ms; }
    // A new question was sent at nowMs: the questions before it are no longer asked.
    void asked(qint64 nowMs);
    // The question asked was sent again (its answer may come twice).
    void askedAgain(qint64 nowMs);
    // No question is asked any more; answers still to come are dropped.
    void withdraw();
    // An answer arrived at nowMs.
    Answer takeAnswer(qint64 nowMs);
    // The connection is gone: no answer to a question sent over it will come.
    void clear();

private:
    struct Question
    {
        qint64 sentMs = 0;
        bool stillAsked = false;
    };

    bool onlyTheQuestionAskedWaits() const;

    QList<Question> awaited;
    bool current = false; // the question last asked is still asked
    int timeoutMs = 100000;
};

#endif // GROUPSQUESTIONS_H
