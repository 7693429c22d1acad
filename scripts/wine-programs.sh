# wine-programs.sh: sourced by run-tool.sh and its test.
#
# wine_programs_in <prefix>: one line for each program that runs in the wine
# prefix, wine's own background processes (services, plug and play, the
# desktop: C:\windows\...) left out: "<pid><TAB><program><TAB><display>".
# A wine process is known by the loader it runs and the WINEPREFIX it was
# started with (the same folder, however it was spelt); its command line is
# the Windows one ("C:\TulmoToolII\TulmoToolII.exe").
wine_programs_in() {
  local prefix=$1 pid args exe env value display
  [ -d "$prefix" ] || return 0
  while read -r pid args; do
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
    case ${exe##*/} in
      wine | wine64 | wine-preloader | wine64-preloader) ;;
      *) continue ;;
    esac
    env=$(tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ") || continue
    value=$(sed -n 's/^WINEPREFIX=//p' <<<"$env" | head -n 1)
    [ -n "$value" ] && [ "$value" -ef "$prefix" ] || continue
    case ${args,,} in
      'c:\windows\'* | start.exe* | '') continue ;;
    esac
    display=$(sed -n 's/^DISPLAY=//p' <<<"$env" | head -n 1)
    printf '%s\t%s\t%s\n' "$pid" "$args" "${display:-none}"
  done < <(ps -u "$(id -u)" -o pid=,args= | grep -i '\.exe')
}
