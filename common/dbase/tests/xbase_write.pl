#!/usr/bin/perl
# Writes P.dbf and P.dbt with Perl's XBase module: N records of fields NAME C(12), CODE C(4),
# NOTE M, record 4 deleted. Prints what it wrote in the canonical dump form of xbase_read.pl.
use strict;
use warnings;
use XBase;

my $n = shift // 40;
unlink 'P.dbf', 'P.dbt';
my $t = XBase->create(name => 'P', field_names => ['NAME', 'CODE', 'NOTE'],
                      field_types => ['C', 'C', 'M'], field_lengths => [12, 4, 10],
                      field_decimals => [0, 0, 0]) or die XBase->errstr;
binmode STDOUT;
for my $i (0 .. $n - 1) {
  my $name = sprintf('P%05d', ($i * 7919) % 100000);
  my $code = sprintf('%d', $i % 7);
  my $note = $i % 3 == 0 ? '' : "perl memo $i " . ('x' x (($i * 37) % 900)) . "\nsecond line";
  $t->set_record($i, $name, $code, $note) or die $t->errstr;
  my $shown = $note;
  $shown =~ s/\n/\\n/g;
  print join("\t", $i == 3 ? 1 : 0, $name, $code, $shown), "\n";
}
$t->delete_record(3) or die $t->errstr;
$t->close;
