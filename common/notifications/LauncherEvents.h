// Names of the launcher's telemetry events.
#pragma once

// Each value repeats its constant's name exactly, unusual spellings such as Repire, Repaire and
// Noneed included. As inline constexpr arrays they have one definition shared by every file that
// includes this header. sizeof gives the name length plus the terminating zero.
inline constexpr char LE_LauncherStart[] = "LE_LauncherStart";
inline constexpr char LE_UpdateSelfStart[] = "LE_UpdateSelfStart";
inline constexpr char LE_UpdateSelfVersion[] = "LE_UpdateSelfVersion";
inline constexpr char LE_UpdateSelfDown[] = "LE_UpdateSelfDown";
inline constexpr char LE_UpdateSelfFail[] = "LE_UpdateSelfFail";
inline constexpr char LE_UpdateSelfNoNeed[] = "LE_UpdateSelfNoNeed";
inline constexpr char LE_UpdateSelfSuccess[] = "LE_UpdateSelfSuccess";
inline constexpr char LE_InstallWithMode[] = "LE_InstallWithMode";
inline constexpr char LE_StartCPInstall[] = "LE_StartCPInstall";
inline constexpr char LE_CPDownPage[] = "LE_CPDownPage";
inline constexpr char LE_InstallByCPFail[] = "LE_InstallByCPFail";
inline constexpr char LE_InstallSuccess[] = "LE_InstallSuccess";
inline constexpr char LE_GameCheckUpdate[] = "LE_GameCheckUpdate";
inline constexpr char LE_StartGamePatch[] = "LE_StartGamePatch";
inline constexpr char LE_GamePatchVersion[] = "LE_GamePatchVersion";
inline constexpr char LE_GamePatchDown[] = "LE_GamePatchDown";
inline constexpr char LE_GamePatchFail[] = "LE_GamePatchFail";
inline constexpr char LE_GamePatchNoNeed[] = "LE_GamePatchNoNeed";
// The repair group uses two spellings, StartRepire for the start and GameRepaire for the rest, so
// a search for either spelling alone misses part of the group.
inline constexpr char LE_StartRepire[] = "LE_StartRepire";
inline constexpr char LE_GameRepaireVersion[] = "LE_GameRepaireVersion";
inline constexpr char LE_GameRepaireDown[] = "LE_GameRepaireDown";
inline constexpr char LE_GameRepaireFail[] = "LE_GameRepaireFail";
inline constexpr char LE_GameRepaireNoneed[] = "LE_GameRepaireNoneed";
inline constexpr char LE_GameRepaireSuccess[] = "LE_GameRepaireSuccess";
inline constexpr char LE_StartRPInstall[] = "LE_StartRPInstall";
inline constexpr char LE_RPInstallVersion[] = "LE_RPInstallVersion";
inline constexpr char LE_RPInstallDown[] = "LE_RPInstallDown";
inline constexpr char LE_RPInstallFail[] = "LE_RPInstallFail";
inline constexpr char LE_RPInstallNoneed[] = "LE_RPInstallNoneed";
inline constexpr char LE_RPInstallSuccess[] = "LE_RPInstallSuccess";
inline constexpr char LE_GameStartSuccess[] = "LE_GameStartSuccess";
inline constexpr char LE_GameStartError[] = "LE_GameStartError";

// Extra reason words of the install failure event.
inline constexpr char kReasonFileNotExist[] = "file notexist";
// Unlike the event names, these reason texts are lower case and contain a space, so any comparison
// with them must match the whole text, space included.
inline constexpr char kReasonUnzipPageInner[] = "unzip pageinner";
