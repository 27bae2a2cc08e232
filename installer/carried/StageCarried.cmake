# Build step: the staging folder of the carried files, laid out as below the install root.
#   cmake -DSTAGE=... -DLAUNCHER=... -DVCREDIST=... -DQMPUBLISH=... -DCHANNEL_ID=... -DLIST_VERSION=...
#         -P StageCarried.cmake
# Launcher/QMLauncher.exe, Launcher/repair.bat and Launcher/vcredist.exe are the launcher
# folder's files; GameInfo.ini is their enciphered file list (the launcher's installed list for
# its first self-patch); cpsid is the channel identifier of this build.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/Launcher)
file(COPY_FILE ${LAUNCHER} ${STAGE}/Launcher/QMLauncher.exe)
file(COPY_FILE ${VCREDIST} ${STAGE}/Launcher/vcredist.exe)
file(WRITE ${STAGE}/Launcher/repair.bat "QMLauncher.exe -repaire")
file(WRITE ${STAGE}/cpsid "${CHANNEL_ID}")
execute_process(
  COMMAND ${QMPUBLISH} filelist ${STAGE}/Launcher --version ${LIST_VERSION} -o ${STAGE}/GameInfo.ini --encipher
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "qmpublish filelist failed (${result})")
endif()
