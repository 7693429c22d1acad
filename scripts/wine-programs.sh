# wine-programs.sh: sourced by run-tool.sh and its test.
#
# wine_programs_in <prefix>: one line for each program that runs in the wine
# prefix, wine's own background processes (services, plug and play, the
# desktop: C:\windows\...) left out: "<pid><TAB><program><TAB><display>".
# A wine process is known by the loader it runs and the WINEPREFIX it was
# started with (the same folder, however it was spelt); its command line is
# the Windows one ("C:\TulmoToolII\TulmoToolII.exe"). One process reads
# every process's files: a few programs a process took most of a minute on
# a loaded machine running many wine processes.
wine_programs_in() {
  local prefix=$1
  [ -d "$prefix" ] || return 0
  perl -e '
    my @want = stat $ARGV[0] or exit 0;
    opendir(my $proc, "/proc") or exit 0;
    for my $pid (sort { $a <=> $b } grep { /^\d+$/ } readdir $proc) {
      my @st = stat "/proc/$pid" or next;
      next unless $st[4] == $>;
      my $exe = readlink "/proc/$pid/exe";
      next unless defined $exe && $exe =~ m{/(?:wine|wine64|wine-preloader|wine64-preloader)$};
      local $/;
      open(my $c, "<", "/proc/$pid/cmdline") or next;
      my $args = <$c> // "";
      close $c;
      $args =~ s/\0+$//;
      $args =~ tr/\0/ /;
      next unless $args =~ /\.exe/i;
      next if $args eq "" || $args =~ /^(?:c:\\windows\\|start\.exe)/i;
      open(my $e, "<", "/proc/$pid/environ") or next;
      my %env;
      for (split /\0/, <$e> // "") {
        $env{$1} //= $2 if /^([^=]*)=(.*)$/s;
      }
      close $e;
      next unless defined $env{WINEPREFIX} && $env{WINEPREFIX} ne "";
      my @has = stat $env{WINEPREFIX} or next;
      next unless $has[0] == $want[0] && $has[1] == $want[1];
      my $display = defined $env{DISPLAY} && $env{DISPLAY} ne "" ? $env{DISPLAY} : "none";
      print "$pid\t$args\t$display\n";
    }' "$prefix"
}
