#!/usr/bin/perl
# The Perl XBase peer of bench_dbase_peers and bench_camreg_scale: reads commands on standard input,
# one a line, and answers each with one line (times in seconds, taken around the operations alone).
#   attach DIR          open DIR/T.DBF and DIR/T.NDX, load DIR/keys.txt     -> ok
#   scan N | scanrec N  N steps of an ordered scan (with each record read)  -> seconds
#   lookup FIRST N      lookups FIRST.. of the shared sequence, records read -> seconds
#   open N              open and drop the index N times                     -> seconds
#   mem                 KiB of resident memory an index takes when opened and after 1000 lookups
#   first TABLE INDEX N open a table and index, read the first N entries and their records
#   quit
use strict;
use warnings;
use XBase;
use XBase::Index;
use Time::HiRes qw(time);

$| = 1;
my ($table, $index, $keys, $dir);
my %sets;  # dir -> [table, index, keys], kept open

sub rss_kib {
  open(my $f, '<', '/proc/self/statm') or return 0;
  my (undef, $resident) = split(' ', <$f>);
  return $resident * 4;
}

sub lookup_key { my ($j) = @_; return $keys->[($j * 7919) % scalar(@$keys)]; }

while (my $line = <STDIN>) {
  chomp $line;
  my ($cmd, @args) = split(' ', $line);
  last if !defined $cmd || $cmd eq 'quit';
  if ($cmd eq 'attach') {
    $dir = $args[0];
    if (!$sets{$dir}) {
      my $t = XBase->new("$dir/T.DBF") or die XBase->errstr;
      my $ix = XBase::Index->new("$dir/T.NDX") or die XBase::Index->errstr;
      open(my $k, '<', "$dir/keys.txt") or die "$dir/keys.txt: $!";
      my @k = map { chomp; $_ } <$k>;
      close $k;
      $sets{$dir} = [$t, $ix, \@k];
    }
    ($table, $index, $keys) = @{$sets{$dir}};
    $index->prepare_select;
    print "ok\n";
  } elsif ($cmd eq 'scan' || $cmd eq 'scanrec') {
    my ($n, $records) = ($args[0], $cmd eq 'scanrec');
    my $t0 = time;
    for (my $i = 0; $i < $n; ++$i) {
      my ($key, $rec) = $index->fetch;
      if (!defined $rec) {
        $index->prepare_select;
        ($key, $rec) = $index->fetch;
        die "scan failed" unless defined $rec;
      }
      if ($records) { my @r = $table->get_record($rec - 1); die "read failed" unless @r; }
    }
    printf "%.9f\n", time - $t0;
  } elsif ($cmd eq 'lookup') {
    my ($first, $n) = @args;
    my $t0 = time;
    for (my $j = $first; $j < $first + $n; ++$j) {
      my $want = lookup_key($j);
      $index->prepare_select_eq($want);
      my ($key, $rec) = $index->fetch;
      die "lookup of $want failed" unless defined $rec && $key eq $want;
      my @r = $table->get_record($rec - 1);
      die "read failed" unless @r;
    }
    printf "%.9f\n", time - $t0;
    $index->prepare_select;
  } elsif ($cmd eq 'open') {
    my $t0 = time;
    for (my $i = 0; $i < $args[0]; ++$i) {
      my $ix = XBase::Index->new("$dir/T.NDX") or die XBase::Index->errstr;
      $ix->close;
    }
    printf "%.9f\n", time - $t0;
  } elsif ($cmd eq 'mem') {
    my $before = rss_kib();
    my $ix = XBase::Index->new("$dir/T.NDX") or die XBase::Index->errstr;
    my $opened = rss_kib();
    for (my $j = 0; $j < 1000; ++$j) { $ix->prepare_select_eq(lookup_key($j)); $ix->fetch; }
    my $after = rss_kib();
    $ix->close;
    printf "%d %d\n", $opened - $before, $after - $before;
  } elsif ($cmd eq 'first') {
    my ($tname, $iname, $n) = @args;
    my $t0 = time;
    my $t = XBase->new($tname) or die XBase->errstr;
    my $ix = XBase::Index->new($iname) or die XBase::Index->errstr;
    $ix->prepare_select;
    for (my $i = 0; $i < $n; ++$i) {
      my ($key, $rec) = $ix->fetch;
      last unless defined $rec;
      my @r = $t->get_record($rec - 1);
    }
    $ix->close;
    $t->close;
    printf "%.9f\n", time - $t0;
  } else {
    print "unknown command\n";
  }
}
