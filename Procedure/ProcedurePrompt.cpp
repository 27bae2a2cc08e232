/*
 * Keeps one process-wide prompt behind a mutex, which SetProcedurePrompt replaces. AskUser copies
 * the prompt under the lock and calls the copy unlocked, so a slow prompt never blocks a
 * replacement.
 */
#include "Procedure/ProcedurePrompt.h"

#include <mutex>

namespace {
std::mutex g_promptMutex;
ProcedurePrompt g_prompt;
}  // namespace

void SetProcedurePrompt(ProcedurePrompt prompt) {
  std::lock_guard<std::mutex> lock(g_promptMutex);
  g_prompt = std::move(prompt);
}

int AskUser(platform::WindowHandle owner, const std::u16string& caption, const std::u16string& text) {
  ProcedurePrompt prompt;
  {
    std::lock_guard<std::mutex> lock(g_promptMutex);
    prompt = g_prompt;
  }
  return prompt ? prompt(owner, caption, text) : PROMPT_CANCEL;
}
