#!/usr/bin/perl
# Reads a table (and optionally an index) with Perl's XBase module and prints a canonical dump:
# "deleted<TAB>field<TAB>..." per record (values right-trimmed, memo line ends escaped), then
# "K<TAB>key<TAB>record" per index entry in the index's key order.
use strict;
use warnings;
use XBase;
use XBase::Index;

my ($table, $index) = @ARGV;
my $t = XBase->new($table) or die XBase->errstr;
binmode STDOUT;
for my $i (0 .. $t->last_record) {
  my ($deleted, @values) = $t->get_record($i);
  die $t->errstr unless defined $deleted;
  for (@values) {
    $_ = '' unless defined $_;
    s/\s+\z//;
    s/\r/\\r/g;
    s/\n/\\n/g;
  }
  print join("\t", $deleted ? 1 : 0, @values), "\n";
}
if ($index) {
  my $ix = XBase::Index->new($index) or die XBase->errstr;
  $ix->prepare_select;
  while (my ($key, $rec) = $ix->fetch) {
    $key =~ s/\s+\z//;
    print "K\t$key\t$rec\n";
  }
}
