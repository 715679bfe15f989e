# Prints what Gramps holds in the family tree named on the command line,
# one line per fact, for gramps_round_trip_test.cpp to compare with the
# PAF files: what a real reader made of quillet's export. Run with the
# Python that runs Gramps. Values are escaped: \\ \t \n.
#
#   I <rin> <first names> <surname> <sex: M, F or U>
#   E <rin> <Birth | Christening> <qualifier> <year> <month> <day> <calendar> <double year>
#   N <rin> <the note's text>
#   F <husband's rin or 0> <wife's rin or 0> <children's rins, comma separated>
import sys

from gramps.gen.db.utils import open_database
from gramps.gen.lib import Date

QUALIFIERS = {Date.MOD_NONE: "-", Date.MOD_BEFORE: "BEF", Date.MOD_AFTER: "AFT",
              Date.MOD_ABOUT: "ABT"}


def esc(text):
    return str(text).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def out(*fields):
    print("\t".join(esc(f) for f in fields))


def rin_of(person):
    for a in person.get_attribute_list():
        if str(a.get_type()) == "RIN":
            return a.get_value()
    return "?"


db = open_database(sys.argv[1], force_unlock=True)
if db is None:
    sys.exit("no family tree named " + sys.argv[1])
rins = {}
for person in db.iter_people():
    rin = rin_of(person)
    rins[person.handle] = rin
    name = person.get_primary_name()
    sex = {0: "F", 1: "M"}.get(person.get_gender(), "U")
    out("I", rin, name.get_first_name(), name.get_surname(), sex)
    for ref in person.get_event_ref_list():
        event = db.get_event_from_handle(ref.ref)
        d = event.get_date_object()
        out("E", rin, str(event.get_type()), QUALIFIERS.get(d.get_modifier(), "?"), d.get_year(),
            d.get_month(), d.get_day(), d.get_calendar(), int(bool(d.get_slash())))
    for handle in person.get_note_list():
        out("N", rin, db.get_note_from_handle(handle).get())
for family in db.iter_families():
    children = ",".join(sorted((rins[c.ref] for c in family.get_child_ref_list()), key=int))
    out("F", rins.get(family.get_father_handle(), "0"), rins.get(family.get_mother_handle(), "0"),
        children)
db.close()
