/*
 Wrenfold Premium Dump SQL

 Source Server         : 127.0.0.1 3306
 Source Server Type    : MariaDB
 Source Host           : 127.0.0.1:3306
 Source Schema         : shop

 Target Server Type    : MariaDB
 File Encoding         : 65001

 Date: 05/03/2026 14:07:09
*/

SET NAMES utf8mb4;
SET FOREIGN_KEY_CHECKS = 0;

CREATE DATABASE IF NOT EXISTS `shop` /*!40100 DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci */;
USE `shop`;

-- ----------------------------
-- Table structure for items
-- ----------------------------
DROP TABLE IF EXISTS `items`;
CREATE TABLE `items` (
  `id` int(11) NOT NULL,
  `name` text DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB;

-- ----------------------------
-- Records of items
-- Wrenfold rows: items = 2
-- ----------------------------
BEGIN;
INSERT INTO `items` (`id`, `name`) VALUES ('1', 'a\'b\\c\r\n');
INSERT INTO `items` (`id`, `name`) VALUES ('2', 'semi;colon # not -- a comment');
COMMIT;

DELIMITER //
CREATE TRIGGER t BEFORE INSERT ON items FOR EACH ROW BEGIN SET @x = 1; END//
DELIMITER ;

SET FOREIGN_KEY_CHECKS = 1;
