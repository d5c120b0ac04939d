-- Schema sync script
-- Target: shop

ALTER TABLE `shop`.`items` ADD COLUMN `memo` varchar(20) DEFAULT 'a;
-- b';
-- ALTER TABLE `shop`.`items` DROP COLUMN `gone`;
CREATE INDEX `ix` ON `shop`.`items` (`qty`);
