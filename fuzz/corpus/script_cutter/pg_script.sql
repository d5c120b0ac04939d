ALTER TABLE "s"."t" ADD COLUMN "c" text DEFAULT ''';
 DROP TABLE x;
--';
CREATE TABLE "s"."o" (
  -- key
  id serial,
  body text DEFAULT $$a -- b$$
);
