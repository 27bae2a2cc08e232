# Publishing the sample game (sourced by scripts/run.sh): three client releases and a launcher
# release, written with qmpublish into the server root the default build's update base names.

# The launcher version named by the installer's carried list (CMake QM_LAUNCHER_LIST_VERSION,
# the project version); the published launcher release must differ from it.
installed_launcher_version=1.0.0
published_launcher_version=1.0.1
game_versions=(1.0 1.1 1.2)
# The demo key pair: the default run builds its launcher with the public half, so every file
# the journey fetches is checked against these signatures.
demo_sign_key="$repo/scripts/demo/demo-signing-key.UNENCRYPTED-DEMO-ONLY.key"
demo_public_key="$repo/scripts/demo/demo-signing-key.pub"

publish_sample() {
  server_root="$scratch/www/GH/PCOB"
  local sample_size=(--files 300 --size-mb 200) package_mib=64
  ((small)) && sample_size=(--files 40 --size-mb 4) && package_mib=1
  mkdir -p "$server_root"

  local release=0 version folder
  for version in "${game_versions[@]}"; do
    folder="$scratch/publish/game-$version"
    say "sample client $version: generating"
    "$bin/qmsample" "$folder" --release "$release" --version "$version" --stub "$bin/Gearhollow.exe" \
      "${sample_size[@]}" || fail "qmsample $version"
    say "sample client $version: $(find "$folder" -type f | wc -l) files, $(du -sh "$folder" | cut -f1); publishing"
    "$bin/qmpublish" release "$folder" --init --version "$version" --root "$server_root" --package-size "$package_mib" \
      >>"$scratch/logs/qmpublish.log" 2>&1 || fail "qmpublish release $version (see logs/qmpublish.log)"
    release=$((release + 1))
  done
  grep -E '^(patch step|release)' "$scratch/logs/qmpublish.log" | sed 's/^/  qmpublish: /'

  # New players install the first release's page and reach the newest through the patch chain.
  printf '%s\r\n' "${game_versions[0]}" >"$server_root/InstallVersion/version.new"
  mv "$server_root/InstallVersion/version.new" "$server_root/InstallVersion/version"
  say "install page: ${game_versions[0]}; patch chain: ${game_versions[*]}"

  # The launcher release: this build's launcher folder, with a program file that differs from
  # the one the installer carries, so that the first self-patch replaces it and restarts.
  folder="$scratch/publish/launcher-$published_launcher_version"
  mkdir -p "$folder"
  cp "$bin/QMLauncher.exe" "$folder/QMLauncher.exe"
  printf '\nQMLauncher release %s\n' "$published_launcher_version" >>"$folder/QMLauncher.exe"
  cp "$bin/vcredist.exe" "$folder/vcredist.exe"
  printf 'QMLauncher.exe -repaire' >"$folder/repair.bat"
  printf 'Launcher %s: published by the run command.\r\n' "$published_launcher_version" >"$folder/更新说明.txt"
  "$bin/qmpublish" launcher "$folder" --init --version "$published_launcher_version" --root "$server_root" \
    >>"$scratch/logs/qmpublish.log" 2>&1 || fail "qmpublish launcher (see logs/qmpublish.log)"
  say "launcher release $published_launcher_version (installed list names $installed_launcher_version)"

  # Sign the root as it is served (after the install version was rewritten) with the demo key,
  # and check it as a launcher built with the demo public key will.
  "$bin/qmpublish" sign "$server_root" --sign-key "$demo_sign_key" --expires 30d \
    >>"$scratch/logs/qmpublish.log" 2>&1 || fail "qmpublish sign (see logs/qmpublish.log)"
  "$bin/qmpublish" verify "$server_root" --public-key "$demo_public_key" \
    >>"$scratch/logs/qmpublish.log" 2>&1 || fail "qmpublish verify (see logs/qmpublish.log)"
  say "signed with the demo key $(sed -n '1s/.* //p' "$demo_public_key") and verified"

  cp -r "$repo/scripts/demo/pages/." "$scratch/www/"
}
