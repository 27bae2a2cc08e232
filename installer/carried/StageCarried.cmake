# Build step: the staging folder of the carried files, laid out as below the install root.
#   cmake -DSTAGE=... -DLAUNCHER=... -DVCREDIST=... -DQMPUBLISH=... -DCHANNEL_ID=... -DLIST_VERSION=...
#         -P StageCarried.cmake
# Launcher/QMLauncher.exe, Launcher/repair.bat and Launcher/vcredist.exe are the launcher
# folder's files; Launcher/GameInfo.ini is their enciphered file list (the launcher's installed
# list for its first self-patch); client/Gearhollow_Data/StreamingAssets/cpsid is the channel
# identifier of this build.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/Launcher)
file(COPY_FILE ${LAUNCHER} ${STAGE}/Launcher/QMLauncher.exe)
file(COPY_FILE ${VCREDIST} ${STAGE}/Launcher/vcredist.exe)
file(WRITE ${STAGE}/Launcher/repair.bat "QMLauncher.exe -repaire")
file(WRITE ${STAGE}/client/Gearhollow_Data/StreamingAssets/cpsid "${CHANNEL_ID}")
# The list names the launcher folder's other files; it cannot be written inside the folder it lists.
execute_process(
  COMMAND ${QMPUBLISH} filelist ${STAGE}/Launcher --version ${LIST_VERSION} -o ${STAGE}/GameInfo.ini --encipher
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "qmpublish filelist failed (${result})")
endif()
file(RENAME ${STAGE}/GameInfo.ini ${STAGE}/Launcher/GameInfo.ini)
