// The texts of the procedures' questions and messages, shown with the launcher's message box.
#pragma once

inline constexpr char16_t kPromptCaption[] = u"提示";
inline constexpr char16_t kCloseClientQuestion[] = u"客户端正在运行\r\n是否关闭客户端?";
inline constexpr char16_t kDiskFullMessage[] = u"磁盘空间不足";
// The box's confirm result.
constexpr int kBoxConfirm = 1;
