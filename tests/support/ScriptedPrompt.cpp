/*
 * Takes over the operator prompt for its lifetime; each request is recorded and the hook runs
 * before any answer, then a real dialog, a queued answer or a default is returned.
 */
#include "ScriptedPrompt.h"

#include "shell/DialogPromptHandler.h"

ScriptedPrompt::ScriptedPrompt()
{
    OperatorPrompt::setHandler(this);
}

ScriptedPrompt::~ScriptedPrompt()
{
    OperatorPrompt::setHandler(nullptr);
}

PromptAnswer ScriptedPrompt::ask(QWidget *parent, const PromptRequest &request)
{
    asked.append(request);
    if (onAsk)
        onAsk(request);
    if (realQuestions && request.kind == PromptRequest::Question)
        return DialogPromptHandler().ask(parent, request);
    if (!answers.isEmpty())
        return answers.dequeue();
    PromptAnswer answer;
    // Only message boxes are accepted by default.
    answer.accepted = request.kind == PromptRequest::Information || request.kind == PromptRequest::Warning
                      || request.kind == PromptRequest::Critical;
    return answer;
}
