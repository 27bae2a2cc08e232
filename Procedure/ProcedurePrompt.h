// The procedures' questions to the user (running client, disk space). The user interface
// installs the launcher's message box; tests and the console updater install their own answers.
#pragma once

#include <functional>
#include <string>

#include "platform/message_window.h"

// Box results, as the launcher's message box returns them.
constexpr int PROMPT_OK = 1;
constexpr int PROMPT_CANCEL = 2;

using ProcedurePrompt =
    std::function<int(platform::WindowHandle owner, const std::u16string& caption, const std::u16string& text)>;

void SetProcedurePrompt(ProcedurePrompt prompt);
// Asks with the installed prompt; without one the answer is Cancel.
int AskUser(platform::WindowHandle owner, const std::u16string& caption, const std::u16string& text);

inline constexpr char16_t kPromptCaption[] = u"提示";
inline constexpr char16_t kCloseClientQuestion[] = u"客户端正在运行\r\n是否关闭客户端?";
inline constexpr char16_t kDiskFullMessage[] = u"磁盘空间不足";
